#pragma once

#include <QObject>

// The operator's "stop" for a run or an upload that is under way: closing
// the window and answering yes, or an interrupt of the console command.
// Whoever waits or loops checks it; a tool being waited for is stopped at once.
class Cancellation : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool isRequested() const { return m_requested; }

public slots:
    // Asking twice is asking once.
    void request();

signals:
    void requested();

private:
    bool m_requested = false;
};
