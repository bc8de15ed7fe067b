/*
 * Chains open, write, flush and commit so that the first step to fail stops the rest, and reads
 * the error before cancelling the write.
 */
#include "shell/whole_file.h"

#include <QSaveFile>

namespace whole_file {

bool write(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
                         file.flush() && file.commit();
    if (!written) {
        if (error) *error = file.errorString();
        file.cancelWriting();
    }
    return written;
}

}  // namespace whole_file
