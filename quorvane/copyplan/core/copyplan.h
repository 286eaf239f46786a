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
    // Removes a node with its folders and sources; false when it is not in the plan.
    bool removeNode(const QString& name);
    // Removes every node.
    void clear();

    static QString folderKey(const Node& node, const Folder& folder) { return node.name + folder.key; }
    static QString sourceKey(const Node& node, const Folder& folder, const QString& source)
    {
        return folderKey(node, folder) + source;
    }

signals:
    // After a change, with the keys of the copy-paths tree's items. A
    // receiver must not change the plan (nor yield to the event loop).
    void nodeAdded(const QString& name);
    void folderAdded(const QString& nodeKey, const QString& folderKey, const QString& text);
    void sourceAdded(const QString& folderKey, const QString& sourceKey, const QString& source);
    void nodeRemoved(const QString& name);
    void cleared();

private:
    Node* findNode(const QString& name);
    Folder* addFolderTo(Node& node, const QString& text, bool* created);

    QList<Node> nodes_;
    QHash<QString, qsizetype> nodeIndex_;  // capitals -> position in nodes_
    qsizetype sourceCount_ = 0;
};

// Why a text is refused as a node name, a folder text or a source path; an
// empty text when it is accepted.
//  - A node name is "\\" followed by letters, digits, "-", "." and "_".
//  - A folder text stays on the node's share: it begins with "\" and the
//    share's name, has no empty, "." or ".." name (a trailing "\" is fine) and
//    no character a Windows name can't hold (" < > | ? * : / or a control
//    character).
//  - A source path is not empty and holds no double quote, "<", ">" or control
//    character (a line break, a TAB): the configuration file can't carry them.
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
