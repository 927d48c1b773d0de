#pragma once
// The right-hand splitter of the main window: the item list above, and below it a pane in which
// four views take turns (0 preview, 1 page settings, 2 security settings, 3 conversion). All
// views live as long as the splitter; exactly one is shown. While m_bTracking is 0 the bar
// between the rows ignores the mouse. GUI thread only.
#include <QSplitter>

#include <vector>

class QStackedWidget;

class CSplitterwndmails : public QSplitter {
    Q_OBJECT
public:
    explicit CSplitterwndmails(QWidget* parent = nullptr);
    ~CSplitterwndmails() override;

    // Puts the upper-row widget (the item list) in place.
    void SetUpperPane(QWidget* upper);
    // Adds a view to the lower pane and shows it. False for a null view.
    bool AddView(QWidget* view);
    // Shows the view at `index` in the lower pane and returns it; null (nothing changes) for an
    // index that is not below the number of views.
    QWidget* SwitchView(int index);
    QWidget* CurrentView() const;

    // Leaves the browsing layout: the list row shrinks to nothing and its bar is frozen.
    void CollapseUpperPane();
    // Back to browsing: the list row 200 pixels high, its bar free, the preview shown.
    void RestoreUpperPane();

    // 1: the bar between the rows can be dragged; 0: it ignores the mouse.
    int m_bTracking = 1;
    // The lower pane's views in the order they were added.
    std::vector<QWidget*> m_Views;
    // Index of the view shown in the lower pane.
    int m_nCurrent = -1;

protected:
    QSplitterHandle* createHandle() override;

private:
    class TrackingHandle;
    QStackedWidget* m_pLowerPane = nullptr;
};
