#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The copy plan: the destination nodes in the order they were added (the copy
// order), under each node its destination folders on the node's shares, and
// under each folder the local source files to copy there.
//
// The plan is the one store of the copy plan. The copy-paths tree of the main
// window shows it (it follows the signals below), the configuration file is
// read into it and written from it, and the copy engine walks it:
//
//     for (const copyplan::Node& node : plan.nodes())           // copy order
//         for (const copyplan::Folder& folder : node.folders)    // by text
//             for (const QString& source : folder.sources)       // by path
//
// Names and paths are Windows forms:
//  - a node name is "\\" followed by the computer name in capitals ("\\ATLAS");
//    the plan puts names in capitals and compares them without regard to case;
//  - a folder text names a folder on one of the node's shares, share first,
//    and usually ends with "\" ("\C$\Data\"); texts compare exactly;
//  - a source is the full local path of a file ("Z:\home\ann\a.txt",
//    "C:\Tools\x.exe"); paths compare exactly.
// Folders are kept sorted by text and sources by path, both without regard to
// case, equal texts in the order they were added: the order the copy-paths
// tree shows and the configuration file holds.
//
// Keys: every item has a key made once, when it is created, that never
// changes: a node's key is its name; a folder's is the node's key followed by
// the folder's text at creation (Folder::key); a source's is its folder's key
// followed by the source path. The copy-paths tree's items carry these keys,
// so an item of the tree and an entry of the plan find each other by key.
//
// Renaming a folder changes its text, not its key. A source added later for
// the text the folder was created with still lands in it, and one node never
// shows two folders of the same text: a folder renamed to the text of
// another folder of its node merges into that folder (its sources join it,
// and sources added later for either text land there).
//
// The plan refuses what a configuration file could not carry back (see the
// *Error functions below), so every plan that is saved loads back as it was.
namespace copyplan {

struct Folder {
    QString key;          // the text the folder was created with
    QString text;         // the folder as shown, saved and copied to
    QStringList sources;  // sorted by path without regard to case
};

struct Node {
    QString name;           // "\\NAME", in capitals
    QList<Folder> folders;  // sorted by text without regard to case
};

enum class Added {
    Yes,           // the entry was added
    AlreadyThere,  // the plan held it already; nothing changed
    NoSuchNode,    // the node named is not in the plan; nothing changed
    Refused,       // a name or path the plan does not take (see the *Error functions)
};

class CopyPlan : public QObject {
    Q_OBJECT
public:
    explicit CopyPlan(QObject* parent = nullptr);

    // The destination nodes in copy order.
    const QList<Node>& nodes() const { return nodes_; }
    // The node of that name (without regard to case), or nullptr.
    const Node* node(const QString& name) const;
    // The folder of that text (exactly) under the node, or nullptr.
    const Folder* folder(const QString& node, const QString& text) const;
    // The number of sources in all folders of all nodes.
    qsizetype sourceCount() const { return sourceCount_; }

    // Appends a destination node to the copy order; AlreadyThere when the plan
    // holds a node of that name in any letter case.
    Added addNode(const QString& name);
    // Adds a folder of that text under the node unless the node has one.
    Added addFolder(const QString& node, const QString& text);
    // Adds a source to the node's folder of that text, creating the folder
    // when the node has none; AlreadyThere when that folder holds the path.
    // The same path may sit in several folders and under several nodes.
    Added addSource(const QString& node, const QString& folder, const QString& source);
    // Adds a source to the node's folder of that key (as Folder::key holds it).
    Added addSourceToFolder(const QString& node, const QString& folderKey, const QString& source);
    // Removes a node with its folders and sources; false when it is not in the plan.
    bool removeNode(const QString& name);
    // Removes a folder with its sources; false when the node has no folder of that key.
    bool removeFolder(const QString& node, const QString& folderKey);
    // Removes a source from a folder; false when the folder does not hold it.
    bool removeSource(const QString& node, const QString& folderKey, const QString& source);
    // Gives a folder a new text. Merged when another folder of the node shows
    // that text: the folder's sources join that one and the folder goes.
    enum class Renamed { Yes, Merged, Unchanged, NoSuchFolder, Refused };
    Renamed renameFolder(const QString& node, const QString& folderKey, const QString& text);
    // Removes every folder and source; the nodes stay.
    void clearSources();
    // Removes every node.
    void clear();

    // The node's folder of that key, or nullptr.
    const Folder* folderByKey(const QString& node, const QString& folderKey) const;
    // The folder a source added for that folder text lands in: the folder
    // that shows the text, else the one renamed from it (or merged into,
    // after a rename); nullptr when a new folder would be made.
    const Folder* folderFor(const QString& node, const QString& text) const;

    static QString folderKey(const Node& node, const Folder& folder) { return node.name + folder.key; }
    static QString sourceKey(const Node& node, const Folder& folder, const QString& source)
    {
        // One allocation: a key is as long as the three together.
        QString key;
        key.reserve(node.name.size() + folder.key.size() + source.size());
        key.append(node.name).append(folder.key).append(source);
        return key;
    }

signals:
    // After a change, with the keys of the copy-paths tree's items. A
    // receiver must not change the plan (nor yield to the event loop).
    void nodeAdded(const QString& name);
    void folderAdded(const QString& nodeKey, const QString& folderKey, const QString& text);
    void sourceAdded(const QString& folderKey, const QString& sourceKey, const QString& source);
    void nodeRemoved(const QString& name);
    void folderRemoved(const QString& folderKey);
    void sourceRemoved(const QString& sourceKey);
    // A folder shows a new text (its key stays).
    void folderRenamed(const QString& folderKey, const QString& text);
    // Every folder went; the nodes stay.
    void sourcesCleared();
    void cleared();

private:
    Node* findNode(const QString& name);
    qsizetype folderPosition(const Node& node, const QString& folderKey) const;
    qsizetype folderPositionFor(const Node& node, const QString& text) const;
    Folder* addFolderTo(Node& node, const QString& text, bool* created);
    Added addSourceTo(Node& node, Folder& folder, const QString& source);
    void forgetRoutesTo(const Node& node, const QString& folderKey);

    QList<Node> nodes_;
    QHash<QString, qsizetype> nodeIndex_;  // capitals -> position in nodes_
    // Per node (capitals): a folder text that no folder shows any more -> the
    // key of the folder whose sources it takes (after renames and merges).
    QHash<QString, QHash<QString, QString>> routes_;
    qsizetype sourceCount_ = 0;
};

// Why a text is refused as a node name, a folder text or a source path; an
// empty text when it is accepted.
//  - A node name is "\\" followed by letters, digits, "-", "." and "_", and
//    does not begin with "-" (ping and tracert would take it as an option).
//  - A folder text stays on the node's share: it begins with "\" and the
//    share's name, has no empty, "." or ".." name (a trailing "\" is fine) and
//    no character a Windows name can't hold (" < > | ? * : / or a control
//    character).
//  - A source path is not empty and holds no double quote, "<", ">" or control
//    character (a line break, a TAB): the configuration file can't carry them.
//    It is a full path: a drive letter, ":" and "\", or "\\" and a server.
QString nodeNameError(const QString& name);
QString folderTextError(const QString& text);
QString sourcePathError(const QString& path);

// The destination folder a local source goes to when it is dropped: the
// source's folder, without its drive or server, on the node's C$ share.
// Z:\home\ann\tool.exe gives \C$\home\ann\; \\SRV\Share\x.txt gives
// \C$\Share\; an administrative share "\<letter>$\" of the source is dropped,
// so D:\Data\x.txt and \\SRV\d$\Data\x.txt both give \C$\Data\. A path that
// begins neither with a drive and ":" nor with "\\" has none: empty text.
QString destinationFolder(const QString& sourcePath);

// The key under which the file-type image of a source is kept: the extension
// in capitals from the path's last "." (.TXT); without any ".", the file name
// in capitals (MAKEFILE); the path itself for ".EXE", ".ICO" and a name
// ending in "." (such files get an image each).
QString imageCacheKey(const QString& sourcePath);

// The parts of a copy-paths tree item's full path (the texts from the root
// down joined by "|"): the root's text is dropped, then node, destination
// folder and source; a part the path does not reach is empty.
struct CopyPathParts {
    QString Node;
    QString Destination;
    QString Source;
};
CopyPathParts parseFullPath(const QString& fullPath);

}  // namespace copyplan
