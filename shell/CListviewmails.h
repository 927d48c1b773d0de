#pragma once
// The item list: the items of the folder chosen in the folder tree, one row each, in the nine
// columns of ItemListColumns ("EntryID" hidden). The mail-store handler writes the rows through
// GetListCtrl() (a ListControl, callable from its loader threads). A click on a row previews the
// first selected row at or below the top of the view; Ctrl+A selects every row; a right click
// on a list with a selected row offers "Convert to PDF"; a click on a heading sorts the rows by
// that column (again: the other way round), marks it with an arrow and tints the column.
// GUI thread only, apart from the ListControl.
#include "shell/ItemListModel.h"

#include <QColor>
#include <QTreeView>

#include <optional>
#include <vector>

class CTreeviewfolders;
class QMenu;

// The sort of the process: the column and direction of the last heading click.
extern int g_nSortColumn;
extern bool g_bSortAscending;

class CListviewmails : public QTreeView {
    Q_OBJECT
public:
    static constexpr int ID_CONVERT_TO_PDF = 215;

    explicit CListviewmails(QWidget* parent = nullptr);
    ~CListviewmails() override;

    // The list control the handler fills (the view keeps ownership).
    shell::ItemListModel* GetListCtrl() const { return m_pModel; }
    // EntryIDs (column 8) of the selected rows, top to bottom.
    QStringList GetSelectedEntryIDs() const;

    // Where a row click gets the item's preview file, and the preview pane it shows it in (the
    // tree's, CTreeviewfolders::ShownPreview). The tree tells the list when it is given it.
    void SetFolderTree(CTreeviewfolders* tree) { m_pFolderTree = tree; }
    // While a loader fills the list, a heading or row click waits for the fill: it is kept and
    // carried out, in the order clicked, when the fill ends (SetFillActive(false)), so that a
    // sort never mixes with the rows still to come and the fill's preview never hides the one
    // the user asked for.
    void SetFillActive(bool active);
    bool IsFillActive() const { return m_bFillActive; }

    void InitColumns();
    int SelectAllItems();
    // The tint of the sorted column for a list background, none on displays of 8 bits or less.
    static std::optional<QColor> ComputeSortColour(const QColor& background, int depth);

    int m_nSortColumn = -1;
    std::optional<QColor> m_clrSortColumn;
    QMenu* m_menuPopup = nullptr;

public slots:
    void OnColumnClick(int column);
    void OnConvertToPdf();
    // Previews the first selected row at or below the top row of the view.
    void PreviewFirstSelected();

signals:
    // "Convert to PDF" chosen; the main window (when the list is in one) then converts the
    // selected rows through CMainFrame::OnConvertSelectedItems.
    void ConvertSelectedItemsRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void OnInitialUpdate();
    // A left click (handled once the button is up): previews the first selected row.
    void OnLButtonDown();
    // A right click: the "Convert to PDF" menu when a row is selected.
    void OnRButtonDown(const QPoint& point);

private:
    int FirstSelectedRowFromTop() const;

    shell::ItemListModel* m_pModel = nullptr;
    CTreeviewfolders* m_pFolderTree = nullptr;
    bool m_bFillActive = false;
    // Heading clicks and a row click made during a fill, carried out when it ends.
    std::vector<int> m_PendingSorts;
    bool m_bPreviewPending = false;
};
