// Files and folders dropped on the copy-paths tree from a file manager (a URI
// list of local files), and the expansion of dropped folders into sources.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

#include "copypathfixture.h"

namespace {

// Delivers a drag from another program to the tree: enter, a move to `at`
// and, when `release`, the drop there. The drop itself runs once the events
// are processed. Returns whether the move was accepted.
bool dragFiles(QWidget* viewport, const QStringList& uris, const QPoint& at, bool release = true)
{
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), (uris.join(QStringLiteral("\r\n")) + "\r\n").toUtf8());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    const bool accepted = move.isAccepted() && move.dropAction() == Qt::CopyAction;
    if (release) {
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        QApplication::processEvents();
    }
    return accepted;
}

QString uri(const QString& localPath) { return QUrl::fromLocalFile(localPath).toString(); }

QString windows(const QString& localPath) { return platform::paths::toWindows(localPath).path; }

class FolderDropTest : public CopyPathTest {
protected:
    QWidget* viewport() const { return tree()->viewport(); }
    QPoint blank() const { return QPoint(20, viewport()->height() - 5); }

    // The plan's lines below one node that the fixture plan did not have.
    QStringList added(const QString& node) const
    {
        QStringList lines;
        for (const QString& line : plan()) {
            if (line.startsWith(node + "|") && line.count('|') == 2 && !line.contains("|Z:\\a\\") &&
                !line.contains("|Z:\\b\\"))
                lines << line.section('|', 1);
        }
        return lines;
    }
    // The history from the last folder heading on, time stamps and blank lines left out.
    QStringList outline() const
    {
        QString text = history();
        text.remove('\r');
        text = text.mid(text.lastIndexOf(QStringLiteral("Expanding Folder:")));
        QStringList lines;
        for (const QString& line : text.split('\n')) {
            if (!line.trimmed().isEmpty())
                lines << line;
        }
        return lines;
    }
    static QString tabs(int n) { return QString(n, QLatin1Char('\t')); }
    // Folder names of a Windows path after its drive.
    static int depth(const QString& windowsPath) { return static_cast<int>(windowsPath.count('\\')); }
};

TEST_F(FolderDropTest, TheDragOverSaysWhereADropGoes)
{
    struct Case {
        const char* what;
        const char* label;  // nullptr: blank space below the items
        bool taken;
        QString status;
    };
    const Case cases[] = {
        {"blank space", nullptr, true, "Copy to all the Selected Nodes."},
        {"the root", "root", true, "Copy to all the Selected Nodes."},
        {"a node", "B", true, "Copy to " + boreas},
        {"a folder", "A/a", false, ""},
        {"a source", "A/a/1", false, ""},
    };
    const QString file = world.root() + "/z.txt";
    TempWorld::writeFile(file, "z");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->setStatusText(QStringLiteral("before"));
        const QPoint at = c.label ? centre(item(c.label)) : blank();
        EXPECT_EQ(dragFiles(viewport(), {uri(file)}, at, false), c.taken);
        EXPECT_EQ(status(), c.status);
        if (c.label) {
            EXPECT_EQ(tree()->currentItem(), item(c.label));
        }
    }
}

TEST_F(FolderDropTest, WithoutSelectedNodesNothingIsTaken)
{
    const QString file = world.root() + "/z.txt";
    TempWorld::writeFile(file, "z");
    dialogs.message(QStringLiteral("Do you want to remove ALL the Sources"), platform::ui::msg::Yes);
    form->mnuClearSrc_Click();
    form->RemoveAll_Click();
    const QString before = history();

    EXPECT_FALSE(dragFiles(viewport(), {uri(file)}, blank(), false));
    EXPECT_EQ(status(), QStringLiteral("Please Select some Available Nodes before adding Sources.."));
    dragFiles(viewport(), {uri(file)}, blank());
    EXPECT_EQ(history(), before);
    EXPECT_EQ(form->copyPlan().sourceCount(), 0);
}

TEST_F(FolderDropTest, AFolderIsExpandedIntoItsRegularFilesWithAnOutline)
{
    // web: f1 f2, a FIFO, css (empty), img: i1 i2, a link back up to web, icons: c1.
    const QString web = world.root() + "/drop/web";
    for (const char* file : {"f1.txt", "f2.txt", "img/i1.png", "img/i2.png", "img/icons/c1.ico"})
        TempWorld::writeFile(web + "/" + file, file);
    ASSERT_TRUE(QDir().mkpath(web + "/css"));
    ASSERT_EQ(mkfifo(QFile::encodeName(web + "/pipe").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(web, web + "/img/back"));
    const QString loose = world.root() + "/drop/loose.txt";
    TempWorld::writeFile(loose, "loose");
    const QString w = windows(web);

    // A file, then the folder, onto blank space: every node gets them, in that order.
    dragFiles(viewport(), {uri(loose), uri(web)}, blank());

    const QString top = "\\C$" + w.mid(2) + "\\";
    const QStringList expected{
        "\\C$" + windows(world.root() + "/drop").mid(2) + "\\|" + windows(loose),
        top + "|" + w + "\\f1.txt",
        top + "|" + w + "\\f2.txt",
        top + "img\\|" + w + "\\img\\i1.png",
        top + "img\\|" + w + "\\img\\i2.png",
        top + "img\\icons\\|" + w + "\\img\\icons\\c1.ico",
    };
    EXPECT_EQ(added(atlas), expected);
    EXPECT_EQ(added(boreas), expected);
    expectConsistent();

    // Indented by the depth below the drive, less two.
    const int d = depth(w);
    EXPECT_EQ(outline().mid(0, 2), (QStringList{"Expanding Folder:", w.toUpper() + " (2)"}));
    QStringList folders;
    for (const QString& line : outline()) {
        if (line.contains(QRegularExpression(QStringLiteral("^\\t*\\\\\\w+ \\(\\d+\\)$"))))
            folders << line;
    }
    EXPECT_EQ(folders, (QStringList{tabs(d - 1) + "\\css (0)", tabs(d - 1) + "\\img (2)", tabs(d) + "\\icons (1)"}));
    EXPECT_TRUE(history().contains("Not added, not a regular file: " + w + "\\pipe"));
    EXPECT_TRUE(history().contains("Not expanded, a link to a folder above it: " + w + "\\img\\back"));
    EXPECT_TRUE(outline().last().endsWith(QStringLiteral("Added 12 Source Files.")));

    // The window is back as it was.
    EXPECT_TRUE(form->cmdAbort->isHidden());
    EXPECT_TRUE(form->cmdGO->isVisible() && form->cmdGO->isEnabled());
    EXPECT_TRUE(form->ProgressBar1->isHidden());
    EXPECT_TRUE(form->DestFrame->isEnabled());
    EXPECT_EQ(status(), QStringLiteral("Double click the History Log to toggle Full View Mode"));
    EXPECT_EQ(rootCaption(), QStringLiteral("Copy 16 files."));
}

TEST_F(FolderDropTest, LinksToFoldersOutsideTheDroppedFolderAreNotFollowed)
{
    // proj: a.txt, sub/b.txt, and links: inner -> sub (followed), up -> ..,
    // top -> /, near -> a folder beside proj.
    const QString drop = world.root() + "/drop";
    const QString proj = drop + "/proj";
    TempWorld::writeFile(proj + "/a.txt", "a");
    TempWorld::writeFile(proj + "/sub/b.txt", "b");
    TempWorld::writeFile(drop + "/beside.txt", "x");
    TempWorld::writeFile(drop + "/other/secret.txt", "x");
    const struct {
        const char* name;
        const char* target;
        bool followed;
    } links[] = {{"inner", "sub", true}, {"up", "..", false}, {"top", "/", false}, {"near", "../other", false}};
    for (const auto& link : links)
        ASSERT_EQ(symlink(link.target, QFile::encodeName(proj + "/" + link.name).constData()), 0) << link.name;
    const QString p = windows(proj);

    dragFiles(viewport(), {uri(proj)}, centre(item("A")));

    const QString top = "\\C$" + p.mid(2) + "\\";
    EXPECT_EQ(added(atlas), (QStringList{top + "|" + p + "\\a.txt", top + "inner\\|" + p + "\\inner\\b.txt",
                                         top + "sub\\|" + p + "\\sub\\b.txt"}));
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        const QString named = "Not expanded, a link to a folder outside the expanded folder: " + p + "\\" + link.name;
        EXPECT_EQ(history().contains(named), !link.followed);
    }
    EXPECT_TRUE(history().endsWith(QStringLiteral("Added 3 Source Files.")));
    expectConsistent();
}

TEST_F(FolderDropTest, ADropOnANodeGoesToThatNodeOnly)
{
    const QString file = world.root() + "/one.txt";
    TempWorld::writeFile(file, "one");
    const QString fifo = world.root() + "/fifo";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A file the list names but that is gone is added like any file; what is
    // not a local file, or not a regular one, is named in the history.
    dragFiles(viewport(), {uri(file), "http://example.com/x.txt", uri(fifo), uri(world.root() + "/gone.txt")},
              centre(item("B")));
    // A folder's sources are listed by name.
    const QString folder = "\\C$" + windows(world.root()).mid(2) + "\\|";
    EXPECT_EQ(added(boreas), (QStringList{folder + windows(world.root() + "/gone.txt"), folder + windows(file)}));
    EXPECT_TRUE(added(atlas).isEmpty());
    EXPECT_TRUE(history().contains("Not added, not a local file: http://example.com/x.txt"));
    EXPECT_TRUE(history().contains("Not added, not a regular file: " + windows(fifo)));
    EXPECT_TRUE(history().endsWith(QStringLiteral("Added 2 Source Files.")));
    expectConsistent();
}

// A drop shows Abort as every run shows it: "&Abort", without the percentage
// an earlier copy run left on it.
TEST_F(FolderDropTest, ADropShowsAbortWithoutAnEarlierRunsPercentage)
{
    const QString file = world.root() + "/one.txt";
    TempWorld::writeFile(file, "one");
    form->cmdAbort->setText(QStringLiteral("&Abort (99%)"));
    QString shown;
    QTimer watcher;  // ticks whenever the drop lets events through
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (shown.isEmpty() && form->cmdAbort->isVisible())
            shown = form->cmdAbort->text();
    });
    watcher.start();
    dragFiles(viewport(), {uri(file)}, centre(item("B")));
    watcher.stop();
    EXPECT_EQ(shown, QStringLiteral("&Abort"));
    EXPECT_TRUE(history().endsWith(QStringLiteral("Added 1 Source Files.")));
    EXPECT_TRUE(form->cmdAbort->isHidden());
}

// Inside a run over all selected nodes, or inside another change of the
// plan, the plan takes no drop, and the run keeps its trees busy; a drop
// made once the run has ended is taken and gives the trees back free.
TEST_F(FolderDropTest, ADropInsideARunIsRefusedAndLeavesItsTreesBusy)
{
    const QString file = world.root() + "/one.txt";
    TempWorld::writeFile(file, "one");
    for (const modQuorvane::RunKind kind : {modQuorvane::RunKind::AllNodes, modQuorvane::RunKind::PlanChange}) {
        SCOPED_TRACE(int(kind));
        modQuorvane::RunGuard outer(kind, {});
        outer.busyTrees();
        const qint64 before = form->copyPlan().sourceCount();
        const QString history = this->history();
        dragFiles(viewport(), {uri(file)}, blank());
        EXPECT_EQ(form->copyPlan().sourceCount(), before);
        EXPECT_EQ(this->history(), history);
        EXPECT_TRUE(state().TreeBusy);
    }
    EXPECT_FALSE(state().TreeBusy);
    const QString second = world.root() + "/two.txt";
    TempWorld::writeFile(second, "two");
    dragFiles(viewport(), {uri(second)}, centre(item("B")));
    EXPECT_TRUE(history().endsWith(QStringLiteral("Added 1 Source Files.")));
    EXPECT_FALSE(state().TreeBusy);
}

// A file dropped while Get Configuration loads a plan is refused as during a
// copy: the destination frame stays disabled, so that "<<" can't empty the
// plan while the load goes on, and the load ends with every node of its file.
TEST_F(FolderDropTest, ADropDuringALoadIsRefusedAndTheLoadEndsWhole)
{
    QByteArray text;
    for (int i = 0; i < 60; ++i)
        text += "<NODE name=\"\\\\NODE" + QByteArray::number(i) +
                "\">\n<DESTINATION path=\"\\C$\\\">\n<SOURCE>Z:\\a.txt</SOURCE>\n</DESTINATION>\n</NODE>\n";
    const QString plan = world.root() + "/sixty.xml";
    TempWorld::writeFile(plan, text);
    const QString file = world.root() + "/dropped.txt";
    TempWorld::writeFile(file, "dropped");

    // Once the load has listed a node of its file (the reset before it
    // empties the list with "<<" first), the file is dropped on the tree; at
    // the load's next turn "<<" is clicked.
    enum { Loading, Dropped, Clicked } stage = Loading;
    bool dropping = false;
    bool frameAfterDrop = true;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (dropping || !modQuorvane::RunGuard::active({modQuorvane::RunKind::PlanChange}) ||
            form->lstSelected->count() == 0 || !form->lstSelected->item(0)->text().startsWith("\\\\NODE"))
            return;
        if (stage == Loading) {
            dropping = true;
            dragFiles(viewport(), {uri(file)}, blank());
            dropping = false;
            stage = Dropped;
        } else if (stage == Dropped) {
            frameAfterDrop = form->DestFrame->isEnabled();
            QTest::mouseClick(form->RemoveAll, Qt::LeftButton);
            stage = Clicked;
        }
    });
    during.start();
    dialogs.message(QStringLiteral("Save Current Configuration?"), platform::ui::msg::No);
    dialogs.openFile(QStringLiteral("Select a Configuration to open: "), windows(plan));
    form->mnuGetConfig->trigger();
    during.stop();

    ASSERT_EQ(stage, Clicked);
    EXPECT_FALSE(frameAfterDrop);
    EXPECT_EQ(selected().size(), 60);
    EXPECT_FALSE(this->plan().join('\n').contains(windows(file), Qt::CaseInsensitive));
    EXPECT_TRUE(history().endsWith(QStringLiteral("Loaded 60 Nodes.")));
    EXPECT_TRUE(form->DestFrame->isEnabled());
    expectConsistent();
}

TEST_F(FolderDropTest, AbortStopsAnExpansionBeforeItsNextItem)
{
    // Three folders of 150 files, with short slices between yields.
    state().Timings.SliceMs = 2;
    const QString big = world.root() + "/big";
    QStringList order;
    for (int f = 0; f < 3; ++f) {
        for (int i = 0; i < 150; ++i) {
            const QString path = QStringLiteral("%1/d%2/f%3.txt").arg(big).arg(f).arg(i, 3, 10, QLatin1Char('0'));
            TempWorld::writeFile(path, "x");
            order << windows(path);
        }
    }
    const qint64 before = form->copyPlan().sourceCount();
    qint64 atAbort = -1;
    QTimer watcher;  // ticks whenever the expansion lets events through
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const qint64 now = form->copyPlan().sourceCount();
        if (atAbort < 0 && now > before && form->cmdAbort->isVisible()) {
            atAbort = now;
            QTest::mouseClick(form->cmdAbort, Qt::LeftButton);
        }
    });
    watcher.start();
    dragFiles(viewport(), {uri(big)}, centre(item("A")));
    watcher.stop();

    ASSERT_GT(atAbort, before);
    const qint64 count = form->copyPlan().sourceCount() - before;
    EXPECT_EQ(count, atAbort - before);
    ASSERT_LT(count, order.size());
    // What was added is the start of the expansion, in its order.
    QStringList sources;
    for (const QString& line : added(atlas))
        sources << line.section('|', 1);
    EXPECT_EQ(sources, order.mid(0, count));
    EXPECT_TRUE(history().endsWith("Added " + QString::number(count) + " Source Files."));
    EXPECT_TRUE(form->cmdAbort->isHidden());
    EXPECT_TRUE(form->cmdGO->isVisible() && form->cmdGO->isEnabled());
    EXPECT_TRUE(form->ProgressBar1->isHidden());
    EXPECT_FALSE(state().TreeBusy);
    expectConsistent();
}

}  // namespace
