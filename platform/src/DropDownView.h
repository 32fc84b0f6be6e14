// A drop-down box opens this list: one column of rows all as high as the first, so that a row is
// found by arithmetic. It lays nothing out and keeps nothing per row, whatever the count: Qt's list
// view lays out every row and keeps 8 bytes for each before it shows the first, which for a million
// names cost 25 ms and 8 MB at every opening after a refill. The vertical scroll bar counts rows,
// as a list that scrolls by whole items does. It is a list view still, for screen readers, with
// every entry point of the layout replaced.
#pragma once

#include <QListView>

namespace qm {

class DropDownView final : public QListView {
    Q_OBJECT
public:
    explicit DropDownView(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    void reset() override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void paintEvent(QPaintEvent* e) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    QSize viewportSizeHint() const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    int rows() const;
    int rowHeight() const;    // A list without rows has row height 0.
    int visibleRows() const;  // Counts the whole rows the viewport shows, at least one.
    int pageRows() const;     // A page up or down is one row short of a full viewport.
    int firstRow() const;     // The row at the top comes back.
    QModelIndex rowIndex(int row) const;
    mutable int m_rowHeight = -1;  // The height stays -1 until it is measured.
};

}  // namespace qm
