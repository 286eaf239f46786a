/*
 * Runs the window in which filters are added, looked at and deleted, working straight on the row
 * model handed to Main. The constructor builds the widgets; Main then shows the window, hangs the
 * list on the rows through a proxy and ties the scroll bar's range to the row count. Input passes
 * eventFilter and the change handlers before cmdAdd_Click makes a row of it; a click in the list
 * stores mCurrent, which cmdDelete_Click removes. Where the code yields to the event loop, the
 * window or its rows may go, so both are tested afterwards.
 */
#include "pellicor/filters/frmfilters.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include "pellicor/filters/core/filterrows.h"
#include "platform/core/quote.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/doevents.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/updown.h"
#include "platform/ui/wincolor.h"

using pellicor::filters::FilterRow;
using pellicor::filters::FilterRows;

namespace {

const QString Caption = QStringLiteral("Real Time Filter Editor");
// Windows colour values hold blue in the high byte and red in the low one, so 0x800000 is a blue
// and 0x0000C0 a red. They must pass through fromWinColor before Qt uses them.
constexpr std::uint32_t DesignBackColor = 0xE0E0E0;
constexpr std::uint32_t LabelColor = 0x800000;   // navy
constexpr std::uint32_t FailedColor = 0x0000C0;  // dark red
// The design size is in twips, 1440 to the inch. At 96 dots per inch a pixel is 15 twips, which
// makes this 599 by 387 pixels.
constexpr int ClientWidth = 8985;
constexpr int ClientHeight = 5805;
// The highest hour, minute and second, indexed like the three fields of a time.
constexpr std::array<int, 3> TimeMaximum = {23, 59, 59};

QFont tahoma(double points, bool bold = false, bool italic = false)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The status images: 1 a warning triangle, 2 a tick, 3 a clock face.
QPixmap statusImage(int number)
{
    QPixmap picture(16, 16);
    // A new pixmap holds undefined pixels, so it is cleared before anything is painted on it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (number) {
    case 1: {
        QPainterPath triangle;
        triangle.moveTo(8, 1);
        triangle.lineTo(15, 14.5);
        triangle.lineTo(1, 14.5);
        triangle.closeSubpath();
        painter.setPen(QPen(QColor(120, 90, 0), 1));
        painter.setBrush(QColor(255, 210, 0));
        painter.drawPath(triangle);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(QPointF(8, 5), QPointF(8, 10));
        painter.drawPoint(QPointF(8, 12.5));
        break;
    }
    case 2:
        painter.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
        break;
    // Number 3 comes here, and so would any number without a case of its own.
    default:
        painter.setPen(QPen(Qt::black, 1.2));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        painter.drawLine(QPointF(8, 8), QPointF(8, 4));
        painter.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        break;
    }
    return picture;
}

// The editor's view of the rows: its own header texts, the status image of
// each row, the status cell of a failed start bold and dark red, and each
// cell's text quoted as a report quotes a line (a filter or a command read
// from a file may be a megabyte long).
class EditorRows : public QIdentityProxyModel {
public:
    EditorRows(platform::ui::ImageList* images, QObject* parent) : QIdentityProxyModel(parent), images_(images) {}

    QVariant data(const QModelIndex& index, int role) const override
    {
        switch (role) {
        case Qt::DecorationRole: {
            if (index.column() != 0)
                return {};
            // The base class asks the source model, not this override. An empty answer converts to
            // 0, which means no picture; a higher number is looked up in the list that build fills
            // in the order 1, 2, 3.
            const int image = QIdentityProxyModel::data(index, FilterRows::ImageRole).toInt();
            return image > 0 ? QVariant(images_->icon(image)) : QVariant();
        }
        case Qt::FontRole:
            if (failed(index)) {
                // Size and slant are those of the list's own font, so the failed cell differs only
                // in weight.
                QFont font = tahoma(10.5, true, true);
                return font;
            }
            return {};
        case Qt::ForegroundRole:
            return failed(index) ? QVariant(platform::ui::fromWinColor(FailedColor)) : QVariant();
        case Qt::DisplayRole:
            return platform::text::quoteLine(QIdentityProxyModel::data(index, role).toString());
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The section is the index, so the texts must stay in column order and there must be at
        // least ColumnCount of them.
        static const char* const headers[] = {"Filter String", "Command String", "Schedule Start", "Schedule End",
                                              "Sub Characters", "Count", "Last Updated", "Command Status"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < pellicor::filters::ColumnCount)
            return QString::fromLatin1(headers[section]);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    bool failed(const QModelIndex& index) const
    {
        return QIdentityProxyModel::data(index, FilterRows::FailedRole).toBool();
    }

    platform::ui::ImageList* images_;
};

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

}  // namespace

frmFilters::frmFilters(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    // Closing deletes the window. Main and cmdDelete_Click therefore hold a QPointer to it across
    // calls that run the event loop.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    setFont(tahoma(7.5));
    build();
}

frmFilters::~frmFilters()
{
    // A window destroyed without being closed, for instance along with its parent, still reports
    // that it has gone; after a close the flag is set and nothing is sent twice.
    if (!unloaded_) {
        unloaded_ = true;
        emit unloaded();
    }
}

// Makes the child widgets once, at fixed places in twips. No Tab order is set, so the order in
// which they are made here decides it.
void frmFilters::build()
{
    using platform::ui::setTwipsGeometry;
    const QColor navy = platform::ui::fromWinColor(LabelColor);
    // Labels and frames: navy text on the colour set's background.
    auto place = [&](QWidget* made, int left, int top, int width, int height) {
        // The window's font, not that of the frame around it.
        made->setFont(tahoma(7.5));
        QPalette palette = made->palette();
        palette.setColor(QPalette::WindowText, navy);
        made->setPalette(palette);
        made->setAutoFillBackground(true);
        setTwipsGeometry(made, left, top, width, height);
    };
    auto label = [&](QWidget* parent, const QString& text, int left, int top, int width, int height) {
        auto* made = new QLabel(text, parent);
        place(made, left, top, width, height);
        return made;
    };
    auto frame = [&](QWidget* parent, const QString& title, int left, int top, int width, int height) {
        auto* made = new QGroupBox(title, parent);
        // Presses on the frames of the schedule reach eventFilter this way, which then leaves the
        // row that was clicked in the list.
        made->installEventFilter(this);
        place(made, left, top, width, height);
        return made;
    };
    // No line break can be typed or pasted into a box: a filter is one line
    // of the configuration file.
    auto* oneLine = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\r\\n]*")), this);
    auto box = [&](QWidget* parent, const QFont& font, const QString& tip, int left, int top, int width, int height) {
        auto* made = new QLineEdit(parent);
        made->setFont(font);
        made->setToolTip(tip);
        made->setValidator(oneLine);
        // The focus events of the boxes are what eventFilter needs to switch the Delete button off
        // when the user goes back to typing.
        made->installEventFilter(this);
        setTwipsGeometry(made, left, top, width, height);
        return made;
    };
    // filtersFrame is read when the lambda is called, not here, so no button may be made before
    // that frame exists.
    auto button = [&](const QString& text, const QString& tip, int left) {
        auto* made = new QPushButton(text, filtersFrame);
        made->setFont(tahoma(8.25));
        made->setToolTip(tip);
        setTwipsGeometry(made, left, 3120, 1092, 242);
        return made;
    };

    filtersFrame = frame(this, QString(), 120, 0, 8775, 3555);
    // The helper has just given the frame the plain font, so its own bold italic one has to come
    // after it. The children set their fonts themselves and do not take this one over.
    filtersFrame->setFont(tahoma(7.5, true, true));
    Label1 = label(filtersFrame, QStringLiteral("Filter String:"), 120, 360, 975, 375);
    txtFilter = box(filtersFrame, tahoma(9, true), QStringLiteral("Enter a string to listen for in the log"), 120, 600,
                    2775, 570);
    Label2 = label(filtersFrame, QStringLiteral("Command String:"), 120, 1440, 1695, 255);
    txtCommand = box(filtersFrame, tahoma(7.5, true),
                     QStringLiteral("Enter a command to run if the filter string should appear in the log"), 120, 1680,
                     2775, 525);
    Label4 = label(filtersFrame, QStringLiteral("Substitution Characters:"), 120, 2400, 1935, 255);
    txtSubChar = box(filtersFrame, tahoma(7.5, true),
                     QStringLiteral("Substitue these characters in any command parameters with the line that invoked "
                                    "the filter"),
                     120, 2640, 1575, 288);

    frmSched = frame(filtersFrame, QStringLiteral("Filter Schedule:"), 3000, 360, 5535, 2295);
    Label5 = label(frmSched, QStringLiteral("Start Date:"), 120, 240, 975, 255);
    Label6 = label(frmSched, QStringLiteral("End Date:"), 2880, 240, 975, 255);
    const QString dateTips[] = {QStringLiteral("Select a date to start filtering"),
                                QStringLiteral("Select a date to stop filtering")};
    // Index 0 is the start and 1 the end, the order in which cmdAdd_Click reads the two pickers.
    for (int i = 0; i < 2; ++i) {
        QDateEdit* picker = new QDateEdit(frmSched);
        picker->setCalendarPopup(true);
        picker->setFont(tahoma(6.75));
        picker->setToolTip(dateTips[i]);
        picker->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
        picker->setDate(QDate::currentDate());
        setTwipsGeometry(picker, i == 0 ? 120 : 2880, 480, 2535, 375);
        dtpSched[i] = picker;
    }
    Frame2 = frame(frmSched, QStringLiteral("Start Time:"), 240, 1320, 2175, 735);
    Frame2->setToolTip(QStringLiteral("Select a time to start filtering"));
    buildTimeFields(Frame2, txtStart, upStart, {0, 0, 0});
    Frame3 = frame(frmSched, QStringLiteral("End Time:"), 3120, 1320, 2175, 735);
    Frame3->setToolTip(QStringLiteral("Select a time to stop filtering"));
    // Both dates begin at today, so times left untouched give a schedule from 00:00:00 to 23:59:59
    // of the current day. resetInputs goes back to the same values.
    buildTimeFields(Frame3, txtEnd, upEnd, {23, 59, 59});

    cmdAdd = button(QStringLiteral("Add"), QStringLiteral("Apply the filter to the real time monitor"), 120);
    cmdDelete = button(QStringLiteral("Delete"), QStringLiteral("Delete the selected filter from the real time monitor"),
                       1680);
    cmdClose = button(QStringLiteral("Close"), QString(), 7440);
    connect(cmdAdd, &QPushButton::clicked, this, &frmFilters::cmdAdd_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmFilters::cmdDelete_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    connect(txtFilter, &QLineEdit::textChanged, this, &frmFilters::updateAddEnabled);
    connect(txtCommand, &QLineEdit::textChanged, this, &frmFilters::updateAddEnabled);

    Label3 = label(this, QStringLiteral("Active Filters:"), 240, 3600, 1335, 255);
    ImageList1 = new platform::ui::ImageList(QSize(16, 16), this);
    // The order matters: rows name their picture by number, and these are added as 1, 2 and 3.
    for (int number = 1; number <= 3; ++number)
        ImageList1->add(statusImage(number));
    ListView1 = new QTreeView(this);
    ListView1->setRootIsDecorated(false);
    // Lets the view take the height of one row for all of them instead of measuring each, which
    // counts when the list is long.
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setFont(tahoma(10.5, false, true));
    ListView1->setIconSize(QSize(16, 16));
    QPalette listPalette = ListView1->palette();
    listPalette.setColor(QPalette::Text, navy);
    ListView1->setPalette(listPalette);
    setTwipsGeometry(ListView1, 240, 3840, 8265, 1545);
    // Only a mouse click chooses the row for deletion. Moving through the list with the keys or by
    // selectRow does not come here and leaves mCurrent as it was.
    connect(ListView1, &QTreeView::clicked, this, &frmFilters::ListView1_ItemClick);

    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setTracking(false);  // the value changes when the thumb is let go
    setTwipsGeometry(VScroll1, 8520, 3720, 255, 1575);
    connect(VScroll1, &QScrollBar::valueChanged, this, &frmFilters::VScroll1_Change);
    connect(VScroll1, &QScrollBar::sliderMoved, this, &frmFilters::VScroll1_Scroll);

    StatusBar1 = new platform::ui::StatusBar(this);
    using platform::ui::StatusBar;
    StatusBar1->addPanel(StatusBar::Sizing::Fixed, 2600, 2600, Qt::AlignLeft, StatusBar::Bevel::Inset);
    StatusBar1->addPanel(StatusBar::Sizing::Fixed, 5000, 5000, Qt::AlignLeft, StatusBar::Bevel::Inset);

    // Runs after the widgets are made because setColorSet reaches into nearly all of them. Main
    // later replaces this colour with the one it is given.
    setColorSet(platform::ui::fromWinColor(DesignBackColor));
    for (QWidget* input : {static_cast<QWidget*>(txtFilter), static_cast<QWidget*>(txtCommand),
                           static_cast<QWidget*>(txtSubChar)})
        platform::ui::setWidgetBackColor(input, Qt::white);
    for (QPushButton* made : {cmdAdd, cmdDelete, cmdClose})
        platform::ui::setWidgetBackColor(made, platform::ui::fromWinColor(DesignBackColor));
    resize(platform::ui::toPixelsX(ClientWidth), platform::ui::toPixelsY(ClientHeight));
}

void frmFilters::buildTimeFields(QGroupBox* frame, std::array<QLineEdit*, 3>& fields,
                                 std::array<platform::ui::UpDown*, 3>& ups, const std::array<int, 3>& values)
{
    for (int k = 0; k < 3; ++k) {
        // Padded with a zero to two digits: 5 is shown as 05.
        auto* field = new QLineEdit(QStringLiteral("%1").arg(values[k], 2, 10, QLatin1Char('0')), frame);
        field->setFont(tahoma(7.5));
        // The three pairs stand 600 twips apart: fields at 120, 720 and 1320, their arrows at 480,
        // 1080 and 1680.
        platform::ui::setTwipsGeometry(field, 120 + 600 * k, 240, 375, 375);
        field->installEventFilter(this);
        auto* up = new platform::ui::UpDown(frame);
        // Range and value are set before the connections below, so the first value cannot write
        // its unpadded number over the text of the field.
        up->setRange(0, TimeMaximum[k]);
        up->setValue(values[k]);
        platform::ui::setTwipsGeometry(up, 480 + 600 * k, 240, 255, 375);
        // Field and arrows drive each other. The circle ends because a line edit sends no
        // textChanged when it is given the text it already has: typing 7 sets the arrows to 7,
        // which write 7 back, and nothing follows.
        connect(field, &QLineEdit::textChanged, this, [this, field, up] { timeChanged(field, up); });
        connect(up, &platform::ui::UpDown::valueChanged, this,
                [field](int value) { field->setText(QString::number(value)); });
        fields[k] = field;
        ups[k] = up;
    }
}

// Shows the window first and attaches the rows only after pending events have run, so that it is
// on the screen before the list is filled.
void frmFilters::Main(FilterRows* FilterList, const QColor& background)
{
    // Kept before the yield below, since handlers that run during it test rows_.
    rows_ = FilterList;
    show();
    QPointer<frmFilters> self(this);
    platform::ui::DoEvents();
    // The tail window may have closed, and its rows gone, while the editor yielded.
    if (!self || unloaded_ || !rows_)
        return;
    resize(platform::ui::toPixelsX(ClientWidth), platform::ui::toPixelsY(ClientHeight));
    ListView1->setModel(new EditorRows(ImageList1, ListView1));
    // The source is set before followRows is connected. Slots run in the order of their
    // connection, so the proxy and the view already know of a new row when the scroll bar's new
    // range leads to its selection.
    static_cast<EditorRows*>(ListView1->model())->setSourceModel(FilterList);
    // Widths in twips, one for each column in column order, as with the header texts.
    const int widths[] = {3200, 3600, 3500, 3500, 1440, 750, 3000, 5000};
    for (int column = 0; column < pellicor::filters::ColumnCount; ++column)
        ListView1->setColumnWidth(column, platform::ui::toPixelsX(widths[column]));
    // The scroll bar's range follows the rows, whoever adds or removes them.
    connect(FilterList, &QAbstractItemModel::rowsInserted, this, &frmFilters::followRows);
    connect(FilterList, &QAbstractItemModel::rowsRemoved, this, &frmFilters::followRows);
    connect(FilterList, &QAbstractItemModel::modelReset, this, &frmFilters::followRows);
    setColorSet(background);
    followRows();
    for (QDateEdit* picker : dtpSched)
        picker->setDate(QDate::currentDate());
    // Add stays off until both texts are there, Delete until a row is clicked.
    cmdAdd->setEnabled(false);
    cmdDelete->setEnabled(false);
    txtFilter->setFocus();
}

void frmFilters::followRows()
{
    // One position per row, from 1; a scroll bar cannot end below its start,
    // so without rows it has the one position 0.
    const int count = rows_ ? int(rows_->size()) : 0;
    // A new range can move the value, and that runs VScroll1_Change. With the bar at 5 of 5 rows,
    // removing one pulls it to 4 and row 3 is selected; the first row added to an empty list moves
    // it from 0 to 1 and selects row 0.
    VScroll1->setRange(count > 0 ? 1 : 0, count);
}

void frmFilters::setColorSet(const QColor& color)
{
    QList<QWidget*> surfaces = {this, filtersFrame, frmSched, Frame2, Frame3, Label1, Label2, Label3,
                                Label4, Label5, Label6};
    for (QWidget* surface : surfaces) {
        // Each palette is copied, changed in one role and set again, so the navy text given in
        // build is kept.
        QPalette palette = surface->palette();
        palette.setColor(QPalette::Window, color);
        surface->setPalette(palette);
        surface->setAutoFillBackground(true);
    }
    for (QDateEdit* picker : dtpSched) {
        // A picker has a calendar only while its popup is switched on, as build does; otherwise
        // the pointer is null.
        if (QWidget* calendar = picker->calendarWidget()) {
            QPalette palette = calendar->palette();
            palette.setColor(QPalette::Base, color);
            palette.setColor(QPalette::Window, color);
            calendar->setPalette(palette);
        }
    }
    QPalette palette = ListView1->palette();
    palette.setColor(QPalette::Base, color);
    ListView1->setPalette(palette);
}

void frmFilters::updateAddEnabled()
{
    // The substitution characters may stay empty. Blanks count as text, since nothing is trimmed.
    cmdAdd->setEnabled(!txtFilter->text().isEmpty() && !txtCommand->text().isEmpty());
}

void frmFilters::cmdAdd_Click()
{
    if (!rows_)
        return;
    const QString filter = txtFilter->text();
    const QString command = txtCommand->text();
    const QString subCharacters = txtSubChar->text();
    // The validator governs what is typed or pasted, but not text that code sets, so the rule is
    // checked once more before a row is made.
    if (hasLineBreak(filter) || hasLineBreak(command) || hasLineBreak(subCharacters)) {
        // As with each refusal below, the inputs are left as they are, so that the user can
        // correct them.
        fail(QStringLiteral("cmdAdd_Click"), QStringLiteral("A filter, its command and its substitution characters "
                                                            "are one line each: remove the line break."));
        return;
    }
    // Both times whole before anything is added: a row without a schedule
    // could never act.
    auto time = [](const std::array<QLineEdit*, 3>& fields, QTime* result) {
        // Hour, minute and second are read in turn. An empty field is no number and ends the
        // reading with the result still invalid; 24 in the hour would be read and then refused by
        // isValid.
        int parts[3];
        for (int k = 0; k < 3; ++k) {
            bool ok = false;
            parts[k] = fields[k]->text().toInt(&ok);
            if (!ok)
                return false;
        }
        *result = QTime(parts[0], parts[1], parts[2]);
        return result->isValid();
    };
    QTime startTime;
    QTime endTime;
    // The end is not read if the start fails, so a valid start time means that the end is the one
    // to name in the message.
    if (!time(txtStart, &startTime) || !time(txtEnd, &endTime)) {
        fail(QStringLiteral("cmdAdd_Click"),
             QStringLiteral("Type mismatch: the %1 time needs an hour, a minute and a second.")
                 .arg(startTime.isValid() ? QStringLiteral("end") : QStringLiteral("start")));
        return;
    }

    // A time of day that the local clock skips on its day (it is put forward
    // for summer time) is no moment: such a row could never be judged.
    const QDateTime start(dtpSched[0]->date(), startTime);
    const QDateTime end(dtpSched[1]->date(), endTime);
    if (!start.isValid() || !end.isValid()) {
        fail(QStringLiteral("cmdAdd_Click"),
             QStringLiteral("Type mismatch: the %1 time is no moment of the local time: the clock skips that time "
                            "of day on that day.")
                 .arg(start.isValid() ? QStringLiteral("end") : QStringLiteral("start")));
        return;
    }

    FilterRow row;
    row.filterString = filter;
    row.commandString = command;
    row.scheduleStart = start;
    row.scheduleEnd = end;
    row.subCharacters = subCharacters;
    rows_->append(row);

    // The first row from the top with this filter string is left selected.
    for (qsizetype i = 0; i < rows_->size(); ++i) {
        // Equal filter strings are not turned away here: if row 0 already holds the text just
        // added, row 0 is selected and not the new row.
        if (rows_->at(i).filterString == filter) {
            selectRow(int(i));
            break;
        }
    }
    // Leaves the filter box alone, which is cleared separately below.
    resetInputs();
    followRows();
    cmdAdd->setEnabled(false);
    txtFilter->clear();
    // selectRow has moved the focus to the list; it goes back to the first box, ready for the next
    // filter.
    txtFilter->setFocus();
    // The change of rows may have moved the scroll bar and so filled the status panels. They are
    // emptied last.
    focusFamily();
}

void frmFilters::resetInputs()
{
    txtCommand->clear();
    txtSubChar->clear();
    for (QDateEdit* picker : dtpSched)
        picker->setDate(QDate::currentDate());
    const QString starts[] = {QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00")};
    const QString ends[] = {QStringLiteral("23"), QStringLiteral("59"), QStringLiteral("59")};
    // Changing a text runs timeChanged, which takes the arrows along, so they need no reset of
    // their own.
    for (int k = 0; k < 3; ++k) {
        txtStart[k]->setText(starts[k]);
        txtEnd[k]->setText(ends[k]);
    }
}

void frmFilters::cmdDelete_Click()
{
    // The persistent index turns invalid once its row is removed, by whomever, so this also
    // catches a row that went after it was clicked.
    if (!rows_ || !mCurrent.isValid()) {
        fail(QStringLiteral("cmdDelete_Click"), QStringLiteral("The filter last clicked is no longer in the list."));
        return;
    }
    // A reference into the rows, good only until the message box opens. The whole text is put
    // together before that, because rows may come and go while the box waits.
    const FilterRow& row = rows_->at(mCurrent.row());
    const QString crlf = QStringLiteral("\r\n");
    const QString text = QStringLiteral("Are you sure you want to remove this") + crlf +
                         QStringLiteral("filter from the real time monitor?") + crlf + crlf +
                         QStringLiteral("FILTER:") + crlf + QStringLiteral("   ") +
                         platform::text::quoteLine(row.filterString) + crlf + crlf + QStringLiteral("COMMAND:") +
                         crlf + QStringLiteral("   ") + platform::text::quoteLine(row.commandString) + crlf + crlf +
                         QStringLiteral("START:") + crlf + QStringLiteral("   ") +
                         row.text(pellicor::filters::ScheduleStartColumn) + crlf + crlf + QStringLiteral("END:") +
                         crlf + QStringLiteral("   ") + row.text(pellicor::filters::ScheduleEndColumn) + crlf + crlf +
                         crlf;
    QPointer<frmFilters> self(this);
    const int answer = platform::ui::msgBox(text, platform::ui::msg::YesNo | platform::ui::msg::Question,
                                            windowTitle(), this);
    // The window itself may have been closed and deleted behind the box; self is tested first,
    // before any member is touched.
    if (!self || answer != platform::ui::msg::Yes)
        return;
    if (!rows_ || !mCurrent.isValid()) {
        fail(QStringLiteral("cmdDelete_Click"), QStringLiteral("The filter last clicked is no longer in the list."));
        return;
    }
    // The persistent index has moved along with its row: if row 3 was clicked and row 1 has gone
    // in the meantime, this removes row 2, which is the same filter.
    rows_->removeAt(mCurrent.row());
    cmdDelete->setEnabled(false);
    followRows();
}

void frmFilters::ListView1_ItemClick(const QModelIndex& item)
{
    if (!rows_ || rows_->isEmpty() || !item.isValid())
        return;
    const int row = item.row();
    // A row without a filter string cannot be chosen for deletion. mCurrent keeps the earlier row,
    // but with the button off it is out of reach.
    if (rows_->at(row).filterString.isEmpty()) {
        cmdDelete->setEnabled(false);
        return;
    }
    cmdDelete->setEnabled(true);
    // Taken from the rows themselves and not from the view's proxy, because the deletion works on
    // the rows. Row numbers are the same in both.
    mCurrent = QPersistentModelIndex(rows_->index(row, 0));
    // Positions count from 1, rows from 0: a click on row 2 sets the bar to 3.
    VScroll1->setValue(row + 1);
    // If the bar already stood at this row, setValue sends no signal and VScroll1_Change does not
    // run, so the status is shown from here as well.
    showRowStatus(row);
}

void frmFilters::VScroll1_Change(int value)
{
    if (!rows_ || rows_->isEmpty())
        return;
    selectRow(value - 1);
    // Position 0 belongs to the empty list and names no row. A row without a filter string is
    // selected, but the panels keep what they show.
    if (value - 1 < 0 || value - 1 >= rows_->size() || rows_->at(value - 1).filterString.isEmpty())
        return;
    showRowStatus(value - 1);
}

void frmFilters::VScroll1_Scroll(int value)
{
    if (!rows_ || rows_->isEmpty())
        return;
    // While the thumb is dragged only the selection follows; the panels change once it is let go
    // and VScroll1_Change runs.
    selectRow(value - 1);
}

void frmFilters::selectRow(int row)
{
    if (!rows_ || row < 0 || row >= rows_->size())
        return;
    // Takes the focus from whichever box had it, so a caller that wants typing to go on must set
    // it back.
    ListView1->setFocus();
    // The view accepts only indexes of its own model, the proxy; one made by rows_ would be
    // foreign to it.
    const QModelIndex index = ListView1->model()->index(row, 0);
    ListView1->setCurrentIndex(index);
    ListView1->scrollTo(index);
}

void frmFilters::showRowStatus(int row)
{
    // The row must exist: both callers check it before they come here.
    const FilterRow& shown = rows_->at(row);
    StatusBar1->setPanelText(1, QStringLiteral("Updated: ") + shown.text(pellicor::filters::LastUpdatedColumn));
    // Quoted like the cells of the list, since a status text may be long.
    StatusBar1->setPanelText(2, platform::text::quoteLine(shown.text(pellicor::filters::CommandStatusColumn)));
}

// Turns from the list to the inputs: Delete goes off until a row is clicked again, and the panels
// no longer speak of a row. mCurrent and the selection stay.
void frmFilters::focusFamily()
{
    cmdDelete->setEnabled(false);
    StatusBar1->setPanelText(1, QString());
    StatusBar1->setPanelText(2, QString());
}

void frmFilters::timeChanged(QLineEdit* field, platform::ui::UpDown* up)
{
    if (mInTimeEdit)
        return;
    const QString text = field->text();
    // An empty field is let be while the user retypes it; the arrows keep their last value.
    if (text.isEmpty())
        return;
    bool number = false;
    const int value = text.toShort(&number);
    // For the hour, 24 is above 23 and is cut to 2. Setting that text runs this method once more
    // from within, and that inner run finds 2 to be valid and sets the arrows.
    if (!number || value > up->maximum()) {
        // One character less; the assignment runs this again until it fits.
        field->setText(text.chopped(1));
        field->setCursorPosition(2);
    }
    bool stillNumber = false;
    // Read afresh, because the text above may have been shortened. If nothing is left of it, the
    // arrows stay where they are.
    const int now = field->text().toShort(&stillNumber);
    if (stillNumber)
        up->setValue(now);
}

void frmFilters::timeFocusIn(QLineEdit* field)
{
    if (mInTimeEdit)
        return;
    // After the click that gave the focus has placed the caret.
    QTimer::singleShot(0, field, [field] { field->setSelection(0, 2); });
    focusFamily();
}

void frmFilters::timeFocusOut(QLineEdit* field)
{
    if (mInTimeEdit)
        return;
    // While the flag is set timeChanged does nothing, so the padding below changes the look of the
    // field and not the arrows.
    mInTimeEdit = true;
    const QString text = field->text();
    bool number = false;
    const int value = text.toInt(&number);
    // 7 becomes 07, also where the arrows wrote the bare number. An empty field stays empty, and
    // cmdAdd_Click refuses it later.
    if (number)
        field->setText(QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')));
    mInTimeEdit = false;
}

bool frmFilters::eventFilter(QObject* watched, QEvent* event)
{
    // For a frame the cast gives null, and with it timeField is false, so only the mouse case can
    // apply to it.
    auto* field = qobject_cast<QLineEdit*>(watched);
    const bool timeField = field && (std::find(txtStart.begin(), txtStart.end(), field) != txtStart.end() ||
                                     std::find(txtEnd.begin(), txtEnd.end(), field) != txtEnd.end());
    switch (event->type()) {
    case QEvent::KeyPress:
        if (timeField) {
            // Digits and Backspace pass; every other character is swallowed.
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString typed = key->text();
            // Arrow keys carry no text and Tab or Enter none that prints, so moving about and
            // leaving the field still work.
            if (key->key() != Qt::Key_Backspace && !typed.isEmpty() && typed.at(0).isPrint() &&
                !(typed.size() == 1 && typed.at(0) >= QLatin1Char('0') && typed.at(0) <= QLatin1Char('9')))
                return true;
        }
        break;
    case QEvent::FocusIn:
        if (timeField)
            timeFocusIn(field);
        else if (field)
            focusFamily();
        break;
    case QEvent::FocusOut:
        if (timeField)
            timeFocusOut(field);
        break;
    case QEvent::MouseButtonPress:
        if (watched == frmSched || watched == Frame2 || watched == Frame3)
            focusFamily();
        break;
    default:
        break;
    }
    // Apart from the swallowed keys the event goes on to its widget, which needs focus and mouse
    // events for its own work.
    return QWidget::eventFilter(watched, event);
}

void frmFilters::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmFilters::Form_Resize()
{
    // There is nothing to lay out before build has made the list, and a minimized window has no
    // size worth following.
    if (isMinimized() || !ListView1)
        return;
    using namespace platform::ui;
    const TwipsRect frame = twipsGeometry(filtersFrame);
    const int clientWidth = toTwipsX(width());
    const int clientHeight = toTwipsY(height());
    // The frame starts at the top edge, so its height is also its lower edge: 3555 + 240 puts the
    // label at 3795.
    setTwipsTop(Label3, frame.height + 240);
    TwipsRect list = twipsGeometry(ListView1);
    setTwipsGeometry(ListView1, frame.left, frame.height + 512, list.width, list.height);
    // The rectangle is a copy and is read again after each step. Without that, setting the height
    // below would bring back the old width.
    list = twipsGeometry(ListView1);
    // At the design size this is 8985 - 255 - 120 - 240 = 8370 twips, which leaves room for the
    // scroll bar and a margin at the right.
    setTwipsSize(ListView1, clientWidth - twipsGeometry(VScroll1).width - list.left - 240, list.height);
    list = twipsGeometry(ListView1);
    // At the design size 5805 - 3555 - 875 = 1375 twips. The list then ends at 5442, and the
    // status bar fits below it.
    setTwipsSize(ListView1, list.width, clientHeight - frame.height - 875);
    list = twipsGeometry(ListView1);
    setTwipsGeometry(VScroll1, list.left + list.width, list.top, twipsGeometry(VScroll1).width, list.height);
    const int statusHeight = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(0, height() - statusHeight, width(), statusHeight);
}

void frmFilters::closeEvent(QCloseEvent* event)
{
    if (!unloaded_) {
        // Set before the signal goes out, so that the destructor that follows a close does not
        // send it again and a Main still yielding sees that the window has gone.
        unloaded_ = true;
        emit unloaded();
    }
    QWidget::closeEvent(event);
}

void frmFilters::fail(const QString& procedure, const QString& description)
{
    // The box waits for an answer, and the window may close in that time. Callers return straight
    // after this and touch no member.
    platform::ui::msgBox(QStringLiteral("frmFilters.") + procedure + QStringLiteral("(): ") + description,
                         platform::ui::msg::Critical, windowTitle(), this);
}
