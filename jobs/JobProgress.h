#pragma once

#include <QMetaType>
#include <QString>

// How far a job is, as a value a face can show: the stage it is in, and for
// a stage whose size was counted before its work began, the amount done of
// that size (bytes for the copies and the upload, entries for the
// emptying). A tool's stage has no size: it is under way, nothing more.
struct JobProgress
{
    QString stage;    // a short name: "复制安装模板", "windeployqt", "上传"
    qint64 done = 0;
    qint64 total = -1;  // negative: not known

    bool isKnown() const { return total >= 0; }

    // 0 to 1 where known; a stage of size 0 is whole from the start.
    double fraction() const
    {
        if (!isKnown())
            return 0.0;
        return total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
    }

    bool operator==(const JobProgress &other) const
    {
        return stage == other.stage && done == other.done && total == other.total;
    }
    bool operator!=(const JobProgress &other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(JobProgress)
