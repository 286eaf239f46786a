/*
 * Keeps the copy plan in sorted lists and announces each change by signal. Callers name a node,
 * which is looked up through an index of capitalised names, and then a folder, either by its
 * unchanging key or by a text that may have to be followed through a table of routes left by
 * renames and merges. Adding calls check their texts first and then share the same insertion
 * helpers. The lists, the index, the routes and the running source count have to change together,
 * and signals go out after the entry concerned is in or out. The free functions at the end check
 * and take apart path texts without touching a plan.
 */
#include "quorvane/copyplan/core/copyplan.h"

#include <QRegularExpression>
#include <algorithm>

namespace copyplan {

namespace {

int compareText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

// Where a text goes in a list sorted without regard to case: after every
// element that does not sort after it, so equal texts keep the order added.
template <typename List, typename TextOf>
qsizetype insertPosition(const List& list, const QString& text, TextOf textOf)
{
    // The upper bound is the first element that sorts strictly after the text, so a new
    // "\C$\data\" goes behind an existing "\C$\Data\". Searching and inserting must use the same
    // comparison, or the binary searches miss entries.
    const auto at = std::upper_bound(list.cbegin(), list.cend(), text, [&](const QString& value, const auto& element) {
        return compareText(value, textOf(element)) < 0;
    });
    return at - list.cbegin();
}

// The position of the element whose text equals `text` exactly, or -1.
template <typename List, typename TextOf>
qsizetype findExact(const List& list, const QString& text, TextOf textOf)
{
    // The list is ordered without regard to case, so the binary search only reaches the start of a
    // run of equal texts. The loop below walks that run for the exact spelling: with "\C$\Data\"
    // and "\C$\data\" both present, looking for the second passes over the first.
    auto at = std::lower_bound(list.cbegin(), list.cend(), text, [&](const auto& element, const QString& value) {
        return compareText(textOf(element), value) < 0;
    });
    for (; at != list.cend() && compareText(textOf(*at), text) == 0; ++at) {
        if (textOf(*at) == text)
            return at - list.cbegin();
    }
    return -1;
}

const QString& folderText(const Folder& folder)
{
    return folder.text;
}

// Lets the two search templates work on a plain list of paths, as folderText does for folders.
// Both return references, so a comparison copies no text.
const QString& itself(const QString& text)
{
    return text;
}

// The category covers U+0000 to U+001F and also U+007F to U+009F, which a test for values below a
// blank would miss.
bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

}  // namespace

CopyPlan::CopyPlan(QObject* parent) : QObject(parent) {}

// The pointer leads into nodes_, so it must not be kept across a change to the plan.
const Node* CopyPlan::node(const QString& name) const
{
    const qsizetype at = nodeIndex_.value(name.toUpper(), -1);
    return at < 0 ? nullptr : &nodes_.at(at);
}

Node* CopyPlan::findNode(const QString& name)
{
    const qsizetype at = nodeIndex_.value(name.toUpper(), -1);
    // Non-const indexing detaches the list when somebody still holds a copy of nodes(), so changes
    // made through this pointer don't show in that copy.
    return at < 0 ? nullptr : &nodes_[at];
}

// Matches shown texts only. A text that a folder had before a rename is not found here; folderFor
// follows those.
const Folder* CopyPlan::folder(const QString& nodeName, const QString& text) const
{
    const Node* owner = node(nodeName);
    if (!owner)
        return nullptr;
    const qsizetype at = findExact(owner->folders, text, folderText);
    return at < 0 ? nullptr : &owner->folders.at(at);
}

Added CopyPlan::addNode(const QString& name)
{
    if (!nodeNameError(name).isEmpty())
        return Added::Refused;
    const QString upper = name.toUpper();
    if (nodeIndex_.contains(upper))
        return Added::AlreadyThere;
    // The size before the append is the position the new node gets: with two nodes in the plan,
    // the third is indexed at 2.
    nodeIndex_.insert(upper, nodes_.size());
    nodes_.append(Node{upper, {}});
    emit nodeAdded(upper);
    return Added::Yes;
}

// Finds a folder by the text it was created with, or gives -1. Keys are not in sorted order once
// folders are renamed, so the binary search on texts is just a shortcut and the fallback has to
// look at each folder.
qsizetype CopyPlan::folderPosition(const Node& owner, const QString& folderKey) const
{
    // A folder that was never renamed shows its key: the sorted search finds it.
    const qsizetype shown = findExact(owner.folders, folderKey, folderText);
    // The shown text alone proves nothing. If A was renamed to B and then C to A, the folder
    // showing A has the key C, and the folder with the key A is found by the loop.
    if (shown >= 0 && owner.folders.at(shown).key == folderKey)
        return shown;
    for (qsizetype i = 0; i < owner.folders.size(); ++i) {
        if (owner.folders.at(i).key == folderKey)
            return i;
    }
    return -1;
}

// Decides where a source added for a text lands. A folder that shows the text comes before a
// route, so a route left by an earlier rename is passed over as long as another folder shows its
// text. A route is followed for one step and gives a key, not a text.
qsizetype CopyPlan::folderPositionFor(const Node& owner, const QString& text) const
{
    const qsizetype shown = findExact(owner.folders, text, folderText);
    if (shown >= 0)
        return shown;
    const auto routes = routes_.constFind(owner.name);
    if (routes == routes_.constEnd())
        return -1;
    const auto route = routes->constFind(text);
    return route == routes->constEnd() ? -1 : folderPosition(owner, route.value());
}

const Folder* CopyPlan::folderByKey(const QString& nodeName, const QString& folderKey) const
{
    const Node* owner = node(nodeName);
    const qsizetype at = owner ? folderPosition(*owner, folderKey) : -1;
    return at < 0 ? nullptr : &owner->folders.at(at);
}

const Folder* CopyPlan::folderFor(const QString& nodeName, const QString& text) const
{
    const Node* owner = node(nodeName);
    const qsizetype at = owner ? folderPositionFor(*owner, text) : -1;
    return at < 0 ? nullptr : &owner->folders.at(at);
}

// Gives the folder that takes the text, or creates one whose key and text start out the same. A
// text that routes to a renamed folder counts as found, so nothing is created for it. The caller
// must have checked the text.
Folder* CopyPlan::addFolderTo(Node& owner, const QString& text, bool* created)
{
    *created = false;
    const qsizetype found = folderPositionFor(owner, text);
    if (found >= 0)
        return &owner.folders[found];
    const qsizetype at = insertPosition(owner.folders, text, folderText);
    owner.folders.insert(at, Folder{text, text, {}});
    *created = true;
    Folder& folder = owner.folders[at];
    emit folderAdded(owner.name, folderKey(owner, folder), folder.text);
    // Indexing again after the signal detaches the list if a receiver took a copy of it, so the
    // pointer returned belongs to the plan's own list.
    return &owner.folders[at];
}

Added CopyPlan::addFolder(const QString& nodeName, const QString& text)
{
    if (!folderTextError(text).isEmpty())
        return Added::Refused;
    Node* owner = findNode(nodeName);
    if (!owner)
        return Added::NoSuchNode;
    bool created = false;
    addFolderTo(*owner, text, &created);
    return created ? Added::Yes : Added::AlreadyThere;
}

// The common end of adding by text, adding by key and merging. The caller has checked the path,
// and `folder` must belong to `owner`, since the keys sent out are made from both.
Added CopyPlan::addSourceTo(Node& owner, Folder& folder, const QString& source)
{
    if (findExact(folder.sources, source, itself) >= 0)
        return Added::AlreadyThere;
    folder.sources.insert(insertPosition(folder.sources, source, itself), source);
    ++sourceCount_;
    // Built from the folder's key, not its shown text, and equal to what sourceKey() gives:
    // "\\ATLAS", "\C$\Data\" and "C:\x.exe" become "\\ATLAS\C$\Data\C:\x.exe". removeSource
    // announces the same key, so the two must stay alike.
    const QString folderItemKey = folderKey(owner, folder);
    QString sourceItemKey;
    sourceItemKey.reserve(folderItemKey.size() + source.size());
    sourceItemKey.append(folderItemKey).append(source);
    emit sourceAdded(folderItemKey, sourceItemKey, source);
    return Added::Yes;
}

Added CopyPlan::addSource(const QString& nodeName, const QString& folderName, const QString& source)
{
    if (!sourcePathError(source).isEmpty())
        return Added::Refused;
    Node* owner = findNode(nodeName);
    // Every text a folder shows or was created with passed the check when it
    // came in: only a text that makes a new folder needs it.
    const qsizetype at = owner ? folderPositionFor(*owner, folderName) : -1;
    if (at < 0 && !folderTextError(folderName).isEmpty())
        return Added::Refused;
    // Tested after the texts, so a bad folder text for an unknown node gives Refused, not
    // NoSuchNode.
    if (!owner)
        return Added::NoSuchNode;
    bool created = false;
    Folder* folder = at >= 0 ? &owner->folders[at] : addFolderTo(*owner, folderName, &created);
    return addSourceTo(*owner, *folder, source);
}

Added CopyPlan::addSourceToFolder(const QString& nodeName, const QString& key, const QString& source)
{
    if (!sourcePathError(source).isEmpty())
        return Added::Refused;
    Node* owner = findNode(nodeName);
    const qsizetype at = owner ? folderPosition(*owner, key) : -1;
    // NoSuchNode also stands for a known node without a folder of that key; no folder is created
    // here.
    if (at < 0)
        return Added::NoSuchNode;
    return addSourceTo(*owner, owner->folders[at], source);
}

bool CopyPlan::removeNode(const QString& name)
{
    const qsizetype at = nodeIndex_.value(name.toUpper(), -1);
    if (at < 0)
        return false;
    // Taken out as a copy because its name and folders are still needed for the count, the routes
    // and the signal.
    const Node removed = nodes_.takeAt(at);
    for (const Folder& folder : removed.folders)
        sourceCount_ -= folder.sources.size();
    routes_.remove(removed.name);
    // Nodes behind the removed one move up by one, so their indexed positions are stale: removing
    // position 1 of three moves the last from 2 to 1.
    nodeIndex_.clear();
    for (qsizetype i = 0; i < nodes_.size(); ++i)
        nodeIndex_.insert(nodes_.at(i).name, i);
    emit nodeRemoved(removed.name);
    return true;
}

// Drops the routes that end at a removed folder. A folder created later may get the same key
// again, and an old route would then send it sources meant for another text. The node's entry goes
// too once it is empty.
void CopyPlan::forgetRoutesTo(const Node& owner, const QString& key)
{
    const auto routes = routes_.find(owner.name);
    if (routes == routes_.end())
        return;
    routes->removeIf([&key](const QHash<QString, QString>::iterator& route) { return route.value() == key; });
    if (routes->isEmpty())
        routes_.erase(routes);
}

bool CopyPlan::removeFolder(const QString& nodeName, const QString& key)
{
    Node* owner = findNode(nodeName);
    const qsizetype at = owner ? folderPosition(*owner, key) : -1;
    if (at < 0)
        return false;
    const Folder removed = owner->folders.takeAt(at);
    sourceCount_ -= removed.sources.size();
    forgetRoutesTo(*owner, removed.key);
    // One signal covers the folder with its sources; no sourceRemoved is sent for them.
    emit folderRemoved(folderKey(*owner, removed));
    return true;
}

bool CopyPlan::removeSource(const QString& nodeName, const QString& key, const QString& source)
{
    Node* owner = findNode(nodeName);
    const qsizetype at = owner ? folderPosition(*owner, key) : -1;
    if (at < 0)
        return false;
    Folder& folder = owner->folders[at];
    const qsizetype position = findExact(folder.sources, source, itself);
    if (position < 0)
        return false;
    folder.sources.removeAt(position);
    --sourceCount_;
    emit sourceRemoved(sourceKey(*owner, folder, source));
    return true;
}

// Either moves the folder to its new place in the order or merges it into the folder that already
// shows the text. The match is exact, so changing "\C$\data\" to "\C$\Data\" is a plain rename
// unless another folder shows the second spelling.
CopyPlan::Renamed CopyPlan::renameFolder(const QString& nodeName, const QString& key, const QString& text)
{
    if (!folderTextError(text).isEmpty())
        return Renamed::Refused;
    Node* owner = findNode(nodeName);
    const qsizetype at = owner ? folderPosition(*owner, key) : -1;
    if (at < 0)
        return Renamed::NoSuchFolder;
    if (owner->folders.at(at).text == text)
        return Renamed::Unchanged;
    // This creates an empty entry when the node has no routes yet. A merge always fills it; a
    // plain rename removes it again below if it stays empty.
    QHash<QString, QString>& routes = routes_[owner->name];

    const qsizetype other = findExact(owner->folders, text, folderText);
    if (other >= 0) {
        // Into the folder that shows the text: its sources join it, and what
        // led to the renamed folder leads there.
        Folder& into = owner->folders[other];
        const Folder& merged = owner->folders.at(at);
        // Lookups follow one step, so routes are redirected instead of chained: if A led to B and
        // B now merges into D, A is set to lead to D, and the insert after the loop adds B to D.
        for (QString& target : routes) {
            if (target == merged.key)
                target = into.key;
        }
        routes.insert(merged.key, into.key);
        // Paths the target already holds are skipped. The count still comes out right: merging
        // three sources of which one is a duplicate adds 2 here and takes off 3 below, one less in
        // all. The folder is taken out only afterwards, because `merged` refers into the list.
        for (const QString& source : merged.sources)
            addSourceTo(*owner, into, source);
        const Folder removed = owner->folders.takeAt(at);
        sourceCount_ -= removed.sources.size();
        emit folderRemoved(folderKey(*owner, removed));
        return Renamed::Merged;
    }

    Folder renamed = owner->folders.takeAt(at);
    renamed.text = text;
    // Sources for the text it was created with still land in it.
    if (renamed.key != text)
        routes.insert(renamed.key, renamed.key);
    else
        routes.remove(renamed.key);
    if (routes.isEmpty())
        routes_.remove(owner->name);
    // Searched after the folder was taken out, so the position fits the shortened list and the
    // list is sorted again after the insert.
    const qsizetype to = insertPosition(owner->folders, text, folderText);
    owner->folders.insert(to, renamed);
    emit folderRenamed(folderKey(*owner, owner->folders.at(to)), text);
    return Renamed::Yes;
}

void CopyPlan::clearSources()
{
    for (Node& owner : nodes_)
        owner.folders.clear();
    // The routes lead to keys of folders that are gone now. The node index stays valid because no
    // node moves.
    routes_.clear();
    sourceCount_ = 0;
    emit sourcesCleared();
}

void CopyPlan::clear()
{
    nodes_.clear();
    nodeIndex_.clear();
    routes_.clear();
    sourceCount_ = 0;
    emit cleared();
}

QString nodeNameError(const QString& name)
{
    // Escaped once for C++ and once for the pattern, the eight backslashes stand for two in the
    // name. Small letters pass; addNode puts them in capitals.
    static const QRegularExpression pattern(QStringLiteral("^\\\\\\\\[A-Za-z0-9._][A-Za-z0-9._-]*$"));
    if (pattern.match(name).hasMatch())
        return {};
    return QStringLiteral("Not a valid node name: ") + name;
}

QString folderTextError(const QString& text)
{
    if (!text.startsWith(QLatin1Char('\\')) || text.size() < 2 || text.at(1) == QLatin1Char('\\'))
        return QStringLiteral("A destination folder begins with a backslash and the name of a share: ") + text;
    // "\C$\Data\" splits into "C$", "Data" and an empty last name, which is dropped. Just one is
    // dropped, so "\C$\Data\\" still holds an empty name and is refused.
    QStringList names = text.mid(1).split(QLatin1Char('\\'));
    if (names.size() > 1 && names.last().isEmpty())
        names.removeLast();
    for (const QString& name : std::as_const(names)) {
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return QStringLiteral("A destination folder can't hold an empty, \".\" or \"..\" name: ") + text;
        for (const QChar c : name) {
            if (isControl(c) || QStringLiteral("\"<>|?*:/").contains(c))
                return QStringLiteral("A destination folder can't hold a control character or any of \" < > | ? * : /: ") +
                       text;
        }
    }
    return {};
}

QString sourcePathError(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("A source path can't be empty.");
    for (const QChar c : path) {
        // Printable ASCII is no control character: only the three to look for.
        const bool printable = c.unicode() >= 0x20 && c.unicode() < 0x7F;
        if ((!printable && isControl(c)) || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return QStringLiteral("A source path can't hold a double quote, \"<\", \">\", a line break or a TAB: ") +
                   path;
    }
    // A drive and its root, or a server and a share; a Linux path such as
    // /home/ann/a.txt is no more a full path than a.txt is.
    const bool onDrive = path.size() >= 3 && path.at(0).unicode() < 128 && path.at(0).isLetter() &&
                         path.at(1) == QLatin1Char(':') && path.at(2) == QLatin1Char('\\');
    if (!onDrive && !path.startsWith(QLatin1String("\\\\")))
        return path + QStringLiteral(": not a full path (it needs C:\\, Z:\\ or \\\\NODE\\SHARE)");
    return {};
}

QString destinationFolder(const QString& sourcePath)
{
    // The path without its drive or server.
    QString rest;
    // For D:\Data\x.txt the rest is "\Data\x.txt"; for \\SRV\d$\Data\x.txt the search from
    // position 2 finds the backslash after the server and leaves "\d$\Data\x.txt".
    if (sourcePath.size() >= 2 && sourcePath.at(1) == QLatin1Char(':')) {
        rest = sourcePath.mid(2);
    } else if (sourcePath.startsWith(QLatin1String("\\\\"))) {
        const qsizetype share = sourcePath.indexOf(QLatin1Char('\\'), 2);
        if (share >= 0)
            rest = sourcePath.mid(share);
    } else {
        return {};
    }
    // An administrative share of the source ("\d$\") is not part of the folder.
    static const QRegularExpression adminShare(QStringLiteral("^\\\\[A-Za-z]\\$\\\\"));
    // Cuts three characters, "\d$", and keeps the backslash after them, so the rest still begins
    // with one.
    if (adminShare.match(rest).hasMatch())
        rest = rest.mid(3);
    // Keeps the text up to and including the last backslash. Without any, lastIndexOf gives -1,
    // the length is 0 and the result is just "\C$", as for "\\SRV".
    return QStringLiteral("\\C$") + rest.left(rest.lastIndexOf(QLatin1Char('\\')) + 1);
}

QString imageCacheKey(const QString& sourcePath)
{
    const qsizetype dot = sourcePath.lastIndexOf(QLatin1Char('.'));
    // When there is no backslash either, -1 + 1 makes the whole text the file name.
    if (dot < 0)
        return sourcePath.mid(sourcePath.lastIndexOf(QLatin1Char('\\')) + 1).toUpper();
    const QString extension = sourcePath.mid(dot).toUpper();
    if (extension == QLatin1String(".EXE") || extension == QLatin1String(".ICO") || extension == QLatin1String("."))
        return sourcePath;
    return extension;
}

CopyPathParts parseFullPath(const QString& fullPath)
{
    const QStringList parts = fullPath.split(QLatin1Char('|'));
    CopyPathParts result;
    // value() gives an empty text for a position past the end, so the path of a node's item yields
    // a Node and two empty parts.
    result.Node = parts.value(1);
    result.Destination = parts.value(2);
    result.Source = parts.value(3);
    return result;
}

}  // namespace copyplan
