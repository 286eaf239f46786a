#pragma once

#include <QString>
#include <QStringList>
#include <sys/stat.h>

namespace platform::beneath {
class Folder;
}

// The programs think in Windows paths; this maps them to local paths at the
// boundary. Every file operation of a program goes through it.
//
//   C:\...            the drive C: folder (settings::driveC())
//   Z:\...            the Linux root: Z:\home\ann\a.txt is /home/ann/a.txt
//   \\NODE\SHARE\...  the share folder of NODE in the network folder;
//                     \\LOCALNAME\C$\... is drive C:
//
// Names compare without regard to letter case: an existing entry is found
// whatever its case, a missing one keeps the case given. A path is refused,
// never followed, when it holds a ".." or "." component, an empty component
// (a single trailing backslash is allowed), a name Windows forbids (a
// forbidden character, or a device name: CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// with or without an extension), when the share is a symbolic link that leads
// out of its node's folder, or when an existing entry on it is a symbolic
// link that leads out of its share or drive.
namespace platform::paths {

struct Mapped {
    QString path;       // the mapped path (local or Windows form)
    QString error;      // a clear message when the path was refused; empty on success
    int winError = 0;   // the Windows error code of a refusal (winerror.h)
    bool ok() const { return error.isEmpty(); }
};

// A Windows path to its local path.
Mapped toLocal(const QString& windowsPath);

// A Windows path split at its root and checked as toLocal checks it, with
// no look at the file system.
struct Split {
    QString root;        // the root: "C:", "Z:" or "\\NODE\SHARE" (in capitals)
    QString node;        // a network path's computer and share, as given
    QString share;
    QStringList names;   // the names after the root, as given
    QString error;
    int winError = 0;
    bool ok() const { return error.isEmpty(); }
};
Split split(const QString& windowsPath);

// The local folder a split path starts from, found as toLocal finds it: the
// node looked up in the network folder, its share found whatever its case
// (and refused when it is a link leading out of the node's folder), drive
// C:, or "/" for Z:.
struct Root {
    QString folder;
    QString kind;        // "drive" or "share", for messages
    bool whole = false;  // Z: (the whole local root): nothing can leave it
    QString error;       // as toLocal's (windowsPath names the path)
    int winError = 0;
    bool ok() const { return error.isEmpty(); }
};
Root rootOf(const Split& split, const QString& windowsPath);

// The names of a split path found beneath its root, held open: each existing
// name in the case found (the exact name first), the names after the first
// missing one as given; a link that leads out of the root is refused as
// toLocal refuses it. The result's path is relative to the root ('/'
// between names; empty for the root itself).
Mapped findBeneath(const beneath::Folder& folder, const QStringList& names, const Root& root,
                   const QString& windowsPath);

// The local path of an entry of a folder that toLocal mapped before: the
// same as toLocal of the folder's Windows path and the name, found without
// walking that path again. Only an entry that exists under exactly that
// name and is not a symbolic link is mapped here; for anything else (and a
// name toLocal refuses) the result is not ok() and the caller maps the whole
// path with toLocal. When seen is given, a mapped entry's status is put
// there: since it is no link, it is what stat of the path gives as well.
Mapped toLocalEntry(const QString& folderLocal, const QString& name, struct stat* seen = nullptr);

// A local absolute path to its Windows form: under drive C: as C:\..., else
// Z:\... . Refused when a name has no Windows form (it holds a backslash or a
// character Windows forbids in names: < > : " | ? * or a control character,
// or it is a device name).
Mapped toWindows(const QString& localPath);

// The node and share of a UNC path ("\\NODE\C$\x" gives "NODE" and "C$");
// false when the text is not a UNC path with a node.
bool splitUnc(const QString& path, QString* node, QString* share = nullptr);

}  // namespace platform::paths
