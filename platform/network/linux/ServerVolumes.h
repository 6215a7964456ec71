#pragma once

#include <QString>
#include <QUrl>

namespace qova {

/// Mounting and unmounting volumes of file servers through GIO, so that they appear on the
/// desktop as the file manager's own mounts do (gvfs). The password is handed to the mount
/// through GIO's mount operation, in memory: it is never put on a command line or logged.
/// Each call blocks the calling thread until GIO answers; any thread may call.
class ServerVolumes
{
public:
    /// GIO's answer: 0 for success, else its error code, and its message.
    struct Result
    {
        int code = 0;
        QString message;
        /// Unmounting: false when no mounted volume holds the item (the path names nothing, or
        /// nothing mounted).
        bool mountFound = true;
        bool ok() const { return code == 0; }
    };

    /// Mounts the server's volume of the URL, answering the server's questions for a user
    /// name and password with those given (once: a refused password is not sent again).
    static Result mount(const QUrl &url, const QString &user, const QString &password);
    /// Unmounts the mounted volume that holds the item at a path (or an address such as
    /// "smb://host/share/file"); the code is GIO's, or -1 for an empty path.
    static Result unmount(const QString &pathOrAddress);
};

} // namespace qova
