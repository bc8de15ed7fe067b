// Keeps the disk busy with files that are made durable only later, all together: once enough
// has been written since the last push, the file written last is synced on a thread of this
// object's own while writing goes on. On journalling file systems that sends everything written
// before it to the disk too, so the syncs at the end find little left to do. It only hints: each
// file is still durable only once its own sync has returned. Shared by the threads that write.
#pragma once

#include <mutex>
#include <QString>
#include <QtGlobal>
#include <QThreadPool>

class FlushBehind {
public:
    explicit FlushBehind(qint64 everyBytes = qint64(1) << 20);
    ~FlushBehind();  // waits for a push under way
    FlushBehind(const FlushBehind&) = delete;
    FlushBehind& operator=(const FlushBehind&) = delete;

    // `bytes` more were written to the file at `path`. Any thread.
    void written(const QString& path, qint64 bytes);

private:
    const qint64 m_everyBytes;
    std::mutex m_mutex;
    qint64 m_pending = 0;
    QThreadPool m_pushing;
};
