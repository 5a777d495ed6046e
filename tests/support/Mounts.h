#pragma once

#include <QString>

#include <memory>

// A folder mounted by a test, unmounted when the object goes. Where the
// machine does not let the test mount (no Linux, not root, a container
// without the right), nothing is mounted and why says so.
class TestMount
{
public:
    // The folder `source` appears a second time at `mountPoint`.
    static std::unique_ptr<TestMount> bind(const QString &source, const QString &mountPoint, QString &why);
    // A file system of its own, of `kilobytes` size, at `mountPoint`.
    static std::unique_ptr<TestMount> tmpfs(const QString &mountPoint, int kilobytes, QString &why);

    ~TestMount();
    TestMount(const TestMount &) = delete;
    TestMount &operator=(const TestMount &) = delete;

private:
    explicit TestMount(const QString &mountPoint) : m_mountPoint(mountPoint) {}

    const QString m_mountPoint;
};
