/*
 * Picks where the INI and log files live, going by the executable's path, and makes the folders
 * they need. ChooseFileLocations settles on a place and builds each name with ChangeFileExt, but
 * creates nothing. MakeParentFolders does the creating, as a separate step for a path already
 * chosen.
 */
#include "FilePaths.h"

#include "NativePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

QString ChangeFileExt(const QString &path, const QString &ext)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A dot in a folder name starts no extension: "/opt/v1.2/app" has its last dot before its last
    // slash, so ext is appended.
    if (dot > slash)
        return path.left(dot) + ext;
    return path + ext;
}

namespace {

QString StateFolder()
{
    // XDG: a relative $XDG_STATE_HOME is to be ignored.
    QString base = QFile::decodeName(qgetenv("XDG_STATE_HOME"));
    if (!base.startsWith(QLatin1Char('/')))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QLatin1Char('/') + QCoreApplication::applicationName();
}

} // namespace

FileLocations ChooseFileLocations(const QString &exePath)
{
    FileLocations files;
    if (exePath.isEmpty())
        return files;
    files.ini = ChangeFileExt(exePath, QStringLiteral(".ini"));
    files.log = ChangeFileExt(exePath, QStringLiteral(".log"));
    const QString folder = exePath.left(exePath.lastIndexOf(QLatin1Char('/')) + 1);
    // lstat looks at the INI entry itself, so even a link whose target is missing keeps the files
    // beside the executable.
    struct stat status;
    if (access(EncodePath(folder.isEmpty() ? QStringLiteral(".") : folder).constData(), W_OK) == 0
        || lstat(EncodePath(files.ini).constData(), &status) == 0)
        return files;

    const QString name = exePath.mid(exePath.lastIndexOf(QLatin1Char('/')) + 1);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    files.perUser = true;
    files.ini = config.isEmpty() ? QString() : config + QLatin1Char('/') + ChangeFileExt(name, QStringLiteral(".ini"));
    files.log = StateFolder() + QLatin1Char('/') + ChangeFileExt(name, QStringLiteral(".log"));
    return files;
}

bool MakeParentFolders(const QString &path)
{
    const QByteArray native = EncodePath(path);
    // The search starts past a leading slash, and the last component is never made: "/a/b/c.ini"
    // makes "/a", then "/a/b".
    for (qsizetype slash = native.indexOf('/', 1); slash > 0; slash = native.indexOf('/', slash + 1)) {
        const QByteArray folder = native.left(slash);
        if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}
