/*
 * Shows a folder's items as a sortable, multi-select list of rows backed by shell::ItemListModel,
 * and turns clicks into sorts, previews and a convert request. A heading click flips or starts the
 * sort kept in the process-wide g_nSortColumn and g_bSortAscending, sorts the model through
 * CSortClass, then sets the arrow and the column tint. A left click takes the first selected row's
 * EntryID, has the folder tree save that item's preview, and shows it in the tree's preview pane.
 * While SetFillActive(true) is in force, both kinds of click are queued; SetFillActive(false)
 * replays them, sorts first, then one preview.
 */
#include "shell/CListviewmails.h"

#include "shell/BusyState.h"
#include "shell/CSortClass.h"
#include "shell/CTreeviewfolders.h"
#include "shell/Chtmlpreview.h"
#include "shell/RunState.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>

#include <array>
#include <utility>

// Shared by every list in the process. The value -1 matches no column, so the first click on any
// column sorts ascending.
int g_nSortColumn = -1;
bool g_bSortAscending = true;

CListviewmails::CListviewmails(QWidget* parent) : QTreeView(parent)
{
    m_pModel = new shell::ItemListModel(this);
    setModel(m_pModel);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The selection stays shown when the list loses the focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);

    m_menuPopup = new QMenu(this);
    QAction* convert = m_menuPopup->addAction(QStringLiteral("Convert to PDF"));
    convert->setObjectName(QString::number(ID_CONVERT_TO_PDF));
    connect(convert, &QAction::triggered, this, &CListviewmails::OnConvertToPdf);

    header()->setSectionsMovable(true);
    header()->setSectionsClickable(true);
    // The arrow stays hidden until the first heading click sets it in OnColumnClick.
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this, &CListviewmails::OnColumnClick);
    // Runs last so that the sort tint is worked out from the palette set above.
    OnInitialUpdate();
}

CListviewmails::~CListviewmails()
{
    m_pModel->Detach();
}

void CListviewmails::OnInitialUpdate()
{
    InitColumns();
    const QScreen* shown = screen();
    // Without a screen the view is treated as 32 bits deep, which gives a tint.
    const int depth = shown != nullptr ? shown->depth() : 32;
    m_clrSortColumn = ComputeSortColour(palette().color(QPalette::Base), depth);
}

void CListviewmails::InitColumns()
{
    for (int column = 0; column < ItemListColumnCount; ++column)
        setColumnWidth(column, kItemListColumns[static_cast<std::size_t>(column)].width);
    // The EntryID column is there for the program, not for the eye.
    setColumnHidden(ColEntryID, true);
}

int CListviewmails::SelectAllItems()
{
    selectAll();
    return 1;
}

std::optional<QColor> CListviewmails::ComputeSortColour(const QColor& background, int depth)
{
    // At 8 bits or fewer there is no tint, and the model is later handed no colour.
    if (depth <= 8)
        return std::nullopt;
    const int r = background.red();
    const int g = background.green();
    const int b = background.blue();
    // A near-white background is darkened by 8 per channel, so 255,255,255 gives 247,247,247. Any
    // other background is lightened by a tenth per channel, and channels from 232 up go to 255:
    // 200,100,50 gives 220,110,55, and 235,120,60 gives 255,132,66.
    if (r > 240 && g > 240 && b > 240)
        return QColor(r - 8, g - 8, b - 8);
    const auto lighter = [](int c) { return c >= 232 ? 255 : c + c / 10; };
    return QColor(lighter(r), lighter(g), lighter(b));
}

void CListviewmails::SetFillActive(bool active)
{
    m_bFillActive = active;
    if (active)
        return;
    // The queues are emptied before the replay. The replayed calls then see the fill ended and act
    // at once instead of queuing again. For example, two clicks on an unsorted column 2 during a
    // fill sort it ascending, then descending.
    const std::vector<int> sorts = std::exchange(m_PendingSorts, {});
    const bool preview = std::exchange(m_bPreviewPending, false);
    for (int column : sorts)
        OnColumnClick(column);
    // The preview runs after every replayed sort, so it looks at the rows in their sorted order.
    if (preview)
        PreviewFirstSelected();
}

void CListviewmails::OnColumnClick(int column)
{
    // A negative column is ignored.
    if (column < 0)
        return;
    if (m_bFillActive) {
        m_PendingSorts.push_back(column);
        return;
    }
    // The same column as last time flips the direction, and any other column starts ascending.
    // With column 3 sorted ascending, a second click on 3 gives descending, while a click on 5
    // gives 5 ascending.
    g_bSortAscending = column == g_nSortColumn ? !g_bSortAscending : true;
    g_nSortColumn = column;
    m_nSortColumn = column;
    {
        CSortClass sort(m_pModel, g_nSortColumn);
        // A positive argument asks for ascending order and the negative one for descending. The
        // sorter lives only for this block.
        sort.Sort(g_bSortAscending ? 2 : -2);
    }
    // The arrow shows the direction: up for ascending, down for descending. Qt's header hands
    // its order to the style as the arrow's direction, so ascending is passed as Descending.
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, g_bSortAscending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // On displays with no tint (8 bits or less), the model is given an empty colour.
    m_pModel->SetSortColumn(column, m_clrSortColumn);
}

QStringList CListviewmails::GetSelectedEntryIDs() const
{
    QStringList ids;
    const QModelIndexList rows = selectionModel()->selectedRows();
    QList<int> numbers;
    for (const QModelIndex& row : rows)
        numbers << row.row();
    // selectedRows may list rows in the order they were selected. Sorting the numbers gives the
    // top-to-bottom order the callers rely on.
    std::sort(numbers.begin(), numbers.end());
    for (int row : numbers)
        ids << m_pModel->GetItemText(row, ColEntryID);
    return ids;
}

int CListviewmails::FirstSelectedRowFromTop() const
{
    // The search starts at the row under the viewport's top-left corner, so selected rows scrolled
    // above it are never found. An invalid index, as in an empty view, starts the search at row 0.
    // The result is -1 when no selected row lies at or below that point.
    const QModelIndex top = indexAt(QPoint(0, 0));
    const int count = m_pModel->rowCount();
    for (int row = top.isValid() ? top.row() : 0; row < count; ++row) {
        if (selectionModel()->isRowSelected(row, {}))
            return row;
    }
    return -1;
}

void CListviewmails::PreviewFirstSelected()
{
    if (m_bFillActive) {
        m_bPreviewPending = true;
        return;
    }
    CTreeviewfolders* tree = m_pFolderTree;
    if (tree == nullptr)
        return;
    // The wait cursor is held through the tree's busy state for the rest of the call, even when no
    // row turns out to be selected.
    shell::BusyState::WaitCursor wait(tree->State().m_busy);
    const int row = FirstSelectedRowFromTop();
    if (row < 0)
        return;
    // A failed lookup of the item ends the click without loading a page.
    const std::optional<QString> path = tree->SaveItemPreview(
        m_pModel->GetItemText(row, ColEntryID));
    if (!path)
        return;
    // When the tree shows no preview pane, the saved file is not displayed.
    if (Chtmlpreview* preview = tree->ShownPreview())
        preview->Navigate2(*path);
}

void CListviewmails::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first, so a right click has already updated the selection that
    // OnRButtonDown checks.
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
        OnRButtonDown(event->position().toPoint());
}

void CListviewmails::OnRButtonDown(const QPoint& point)
{
    if (FirstSelectedRowFromTop() < 0)
        return;  // no selected row: no menu
    // The first action is the Convert to PDF entry added in the constructor. It is enabled again
    // before each showing.
    m_menuPopup->actions().constFirst()->setEnabled(true);
    m_menuPopup->popup(viewport()->mapToGlobal(point));
}

void CListviewmails::mouseReleaseEvent(QMouseEvent* event)
{
    // The selection is up to date only once the list has seen the whole click.
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        OnLButtonDown();
}

void CListviewmails::OnLButtonDown()
{
    PreviewFirstSelected();
}

void CListviewmails::keyPressEvent(QKeyEvent* event)
{
    // Only Ctrl on its own counts; with Shift or Alt also held, the key goes to QTreeView.
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
        SelectAllItems();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CListviewmails::OnConvertToPdf()
{
    // The main window runs CMainFrame::OnConvertSelectedItems on this signal, once (#17).
    emit ConvertSelectedItemsRequested();
}
