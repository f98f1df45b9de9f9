// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduleAccessible.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>

#include "schedule/treeViewEpisodes.h"

namespace {

// Rows and columns as the view shows them: the model is a flat table.
QModelIndex viewIndex(const treeViewEpisodes *view, int row, int column)
{
    // Without a model the index is invalid, which cell() answers with no interface and selectRow()
    // and unselectRow() with false.
    return view->model() ? view->model()->index(row, column, view->rootIndex()) : QModelIndex();
}

// Counted as 0 or 1 so that it can be added to a row number. It asks isHidden(), not isVisible(),
// so the header keeps its places in the child order while the whole window is out of sight.
int headerRows(const treeViewEpisodes *view)
{
    return view->header()->isHidden() ? 0 : 1;
}

// The place of global point `at` in `widget`.
QPoint localPoint(const QWidget *widget, int x, int y)
{
    return widget->mapFromGlobal(QPoint(x, y));
}

// What a header cell and a row cell share: a place in the schedule, no children.
class scheduleChild : public QAccessibleInterface
{
public:
    explicit scheduleChild(treeViewEpisodes *view)
        : view(view)
    {
    }

    // With no QObject behind it, a child cannot be found through one; headerCell() and cell()
    // register it and remember its id instead.
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override { }

    // Turns null when the view is destroyed, so a child that is still held answers isValid() with
    // false instead of reaching into a dead view.
    QPointer<treeViewEpisodes> view;
};

// One header cell: named by its column's title.
class headerCellAccessible : public scheduleChild
{
public:
    headerCellAccessible(treeViewEpisodes *view, int column)
        : scheduleChild(view)
        , column(column)
    {
    }

    bool isValid() const override
    {
        // The upper bound is checked on each call because the model can lose columns after the
        // cell was made; a negative column is already refused in headerCell().
        return view && view->model() && column < view->model()->columnCount() && !view->isColumnHidden(column);
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        QAbstractItemModel *model = view->model();
        if (t == QAccessible::Description)
            return model->headerData(column, Qt::Horizontal, Qt::AccessibleDescriptionRole).toString();
        if (t != QAccessible::Name)
            return {};
        const QString spoken = model->headerData(column, Qt::Horizontal, Qt::AccessibleTextRole).toString();
        return spoken.isEmpty() ? model->headerData(column, Qt::Horizontal).toString() : spoken;
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QHeaderView *header = view->header();
        // sectionViewportPosition() already allows for horizontal scrolling, so the left edge may
        // lie outside the header.
        const QPoint origin = header->mapToGlobal(QPoint(header->sectionViewportPosition(column), 0));
        return QRect(origin, QSize(header->sectionSize(column), header->height()));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const QHeaderView *header = view ? view->header() : nullptr;
        state.invisible = !header || !header->isVisible();
        state.disabled = header && !header->isEnabled();
        return state;
    }

    // The logical column, which stays the same when the user drags the column elsewhere;
    // indexOfChild() turns it into the place on screen.
    const int column;
};

// One cell of a row: its text, where it is, and whether it is selected.
class cellAccessible : public scheduleChild, public QAccessibleTableCellInterface
{
public:
    cellAccessible(treeViewEpisodes *view, const QModelIndex &index)
        : scheduleChild(view)
        , index(index)
    {
    }

    // The index turns invalid when its row is removed or the model is reset, and the cell with it.
    bool isValid() const override { return view && index.isValid() && !view->isColumnHidden(index.column()); }
    // As Qt names the cells of a tree view, so screen readers treat them alike.
    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Description) {
            // A cut cell's whole text is in its tool tip, which is drawn, not
            // heard: the description says it.
            const QString given = index.data(Qt::AccessibleDescriptionRole).toString();
            const QString whole = view->cellTip(index);
            if (whole.isEmpty())
                return given;
            return given.isEmpty() ? whole : whole + QLatin1Char('\n') + given;
        }
        if (t != QAccessible::Name)
            return {};
        const QString spoken = index.data(Qt::AccessibleTextRole).toString();
        return spoken.isEmpty() ? index.data().toString() : spoken;
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect shown = view->visualRect(index);
        // A cell that is laid out nowhere has no rectangle. Mapping the null one would report an
        // empty spot at the viewport's corner.
        if (shown.isNull())
            return {};
        return QRect(view->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invisible = true;
            return state;
        }
        // A cell scrolled out of the view stays valid but is reported invisible. One without a
        // rectangle intersects nothing and so is invisible too.
        const QRect onScreen(view->mapToGlobal(QPoint(0, 0)), view->size());
        state.invisible = !onScreen.intersects(rect());
        state.selectable = state.focusable = (index.flags() & Qt::ItemIsSelectable) != 0;
        state.selected = isSelected();
        const QModelIndex current = view->currentIndex();
        // Comparing rows is enough to find the current one, as the table is flat. When the view
        // shows focus across all columns, each cell of the current row reports itself focused.
        state.focused = current.isValid() && current.row() == index.row()
            && (current.column() == index.column() || view->allColumnsShowFocus());
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the class has two bases, and the caller takes the void pointer for the
        // table cell one. Returning plain `this` would hand over the address of the other base.
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    bool isSelected() const override
    {
        return isValid() && view->selectionModel() && view->selectionModel()->isSelected(index);
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        // The cast relies on scheduleAccessible::install() having run before the view's interface
        // was first asked for, since scheduleFactory is what makes that interface a
        // scheduleAccessible.
        auto *schedule = static_cast<scheduleAccessible *>(table());
        if (!isValid() || !schedule || view->header()->isHidden())
            return {};
        return { schedule->headerCell(index.column()) };
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override
    {
        // The place among the columns on screen, the same numbering cellAt() and
        // columnDescription() take; -1 for a hidden column.
        return view ? int(scheduleAccessible::shownColumns(view).indexOf(index.column())) : -1;
    }
    // Header cells are not counted here, unlike in childIndex(), so the first row of the schedule
    // is 0.
    int rowIndex() const override { return index.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return QAccessible::queryAccessibleInterface(view); }

    // Persistent, so it follows its item when a sort moves it. cell() relies on this to notice
    // that a kept interface no longer stands for its place.
    const QPersistentModelIndex index;
};

// Qt offers each object to the installed factories by class name; null leaves the object to the
// others.
QAccessibleInterface *scheduleFactory(const QString &key, QObject *object)
{
    if (key != QLatin1String("treeViewEpisodes"))
        return nullptr;
    auto *view = qobject_cast<treeViewEpisodes *>(object);
    return view ? new scheduleAccessible(view) : nullptr;
}

} // namespace

scheduleAccessible::scheduleAccessible(treeViewEpisodes *view)
    : QAccessibleWidget(view, QAccessible::Tree)
{
}

scheduleAccessible::~scheduleAccessible()
{
    // The children belong to Qt's registry, not to this object, and would stay registered after
    // it.
    forgetChildren();
}

// The static's initialiser runs once, so this may be called any number of times and installs one
// factory.
void scheduleAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(scheduleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

treeViewEpisodes *scheduleAccessible::view() const
{
    // The cast holds because the constructor accepts no other kind of widget.
    return static_cast<treeViewEpisodes *>(widget());
}

// Lists logical columns in the order they are seen from the left. With columns 0 to 3, 1 hidden
// and 3 dragged to the front, the result is 3, 0, 2. The position in this list is the column
// number given to assistive tools; the value is the one the model understands.
QList<int> scheduleAccessible::shownColumns(const treeViewEpisodes *view)
{
    QList<int> columns;
    const QHeaderView *header = view->header();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !header->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

// Children are numbered row by row over the shown columns, header first, and child() undoes this.
// With the header and five columns shown, row 2 at place 2 is (1 + 2) * 5 + 2 = 17; child() takes
// off 5, and 12 / 5 and 12 % 5 give row 2, place 2 again. Hiding a column or the header renumbers
// the children, so change both methods together.
int scheduleAccessible::childIndex(const treeViewEpisodes *view, const QModelIndex &index)
{
    const QList<int> columns = shownColumns(view);
    const qsizetype place = columns.indexOf(index.column());
    if (!index.isValid() || place < 0)
        return -1;
    return int((headerRows(view) + index.row()) * columns.size() + place);
}

QAccessible::Role scheduleAccessible::role() const
{
    return QAccessible::Tree;
}

int scheduleAccessible::childCount() const
{
    return (headerRows(view()) + rowCount()) * columnCount();
}

QAccessibleInterface *scheduleAccessible::child(int index) const
{
    const QList<int> columns = shownColumns(view());
    // The check for no columns also keeps the division by `width` below from dividing by zero.
    if (index < 0 || columns.isEmpty())
        return nullptr;
    const int width = int(columns.size());
    if (headerRows(view()) == 1) {
        if (index < width)
            return headerCell(columns[index]);
        index -= width;
    }
    return cell(viewIndex(view(), index / width, columns[index % width]));
}

int scheduleAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // An interface from another schedule can have the same row and column, so the view is compared
    // before the place is worked out.
    if (auto *found = dynamic_cast<const cellAccessible *>(child))
        return found->view == view() ? childIndex(view(), found->index) : -1;
    if (auto *found = dynamic_cast<const headerCellAccessible *>(child)) {
        if (found->view != view() || headerRows(view()) == 0)
            return -1;
        // The header is the first row of children, so the place among the shown columns is the
        // child index itself.
        return int(shownColumns(view()).indexOf(found->column));
    }
    return -1;
}

QAccessibleInterface *scheduleAccessible::childAt(int x, int y) const
{
    const QHeaderView *header = view()->header();
    // The header is tried first and in its own coordinates; the rows are looked up in the
    // viewport's, which begins below it. A point over neither gives an invalid index and so no
    // child.
    if (header->isVisible() && header->rect().contains(localPoint(header, x, y))) {
        const int column = header->logicalIndexAt(localPoint(header, x, y));
        return column >= 0 ? headerCell(column) : nullptr;
    }
    return cell(view()->indexAt(localPoint(view()->viewport(), x, y)));
}

QAccessibleInterface *scheduleAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    if (!current.isValid())
        return nullptr;
    if (!view()->isColumnHidden(current.column()))
        return cell(current);
    // A row current in a hidden column is read from its first column on screen.
    const QList<int> columns = shownColumns(view());
    return columns.isEmpty() ? nullptr : cell(current.siblingAtColumn(columns.first()));
}

void *scheduleAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // As in the cells, the cast picks the address of the table base; other interfaces are left to
    // QAccessibleWidget.
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

// Gives the same interface for a column each time until forgetChildren() runs, so a tool that
// remembers a child meets it again. It is made on first request.
QAccessibleInterface *scheduleAccessible::headerCell(int column) const
{
    if (column < 0 || view()->isColumnHidden(column))
        return nullptr;
    const auto known = headerIds.constFind(column);
    // Qt may no longer know the remembered id; a new interface then replaces it under the same
    // column.
    if (known != headerIds.constEnd()) {
        if (QAccessibleInterface *kept = QAccessible::accessibleInterface(*known))
            return kept;
    }
    QAccessibleInterface *made = new headerCellAccessible(view(), column);
    // Registering hands the interface over to Qt, so only its id is kept, and it must be removed
    // through deleteAccessibleInterface(), not with delete.
    headerIds.insert(column, QAccessible::registerAccessibleInterface(made));
    return made;
}

QAccessibleInterface *scheduleAccessible::cell(const QModelIndex &index) const
{
    if (!index.isValid() || view()->isColumnHidden(index.column()))
        return nullptr;
    // Row in the upper 32 bits and logical column in the lower: row 2, column 3 gives 2 *
    // 4294967296 + 3 = 8589934595. No two cells share a key.
    const quint64 key = (quint64(quint32(index.row())) << 32) | quint32(index.column());
    const auto known = cellIds.constFind(key);
    if (known != cellIds.constEnd()) {
        // The static cast holds because only cellAccessible objects are entered in cellIds.
        auto *kept = static_cast<cellAccessible *>(QAccessible::accessibleInterface(*known));
        // A sort or a refresh moved the cell this one stood for.
        if (kept && kept->index == index)
            return kept;
        // The old interface follows its item to another row, so it is dropped and a new one made
        // for this place. A pointer obtained earlier for it must not be used after this.
        QAccessible::deleteAccessibleInterface(*known);
    }
    QAccessibleInterface *made = new cellAccessible(view(), index);
    cellIds.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

// `row` leaves out the header and `column` counts shown columns, so cellAt(0, 0) is the first cell
// of the first episode row, whereas child(0) is a header cell while the header is shown.
QAccessibleInterface *scheduleAccessible::cellAt(int row, int column) const
{
    const QList<int> columns = shownColumns(view());
    if (column < 0 || column >= columns.size())
        return nullptr;
    return cell(viewIndex(view(), row, columns[column]));
}

int scheduleAccessible::selectedCellCount() const
{
    return int(selectedCells().size());
}

QList<QAccessibleInterface *> scheduleAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    if (!view()->selectionModel())
        return cells;
    for (const QModelIndex &index : view()->selectionModel()->selectedIndexes()) {
        // A selected row includes its hidden columns; cell() gives null for those, so they are
        // neither listed nor counted in selectedCellCount().
        if (QAccessibleInterface *found = cell(index))
            cells << found;
    }
    return cells;
}

QString scheduleAccessible::columnDescription(int column) const
{
    const QList<int> columns = shownColumns(view());
    if (column < 0 || column >= columns.size() || !view()->model())
        return {};
    return view()->model()->headerData(columns[column], Qt::Horizontal).toString();
}

int scheduleAccessible::selectedRowCount() const
{
    return int(selectedRows().size());
}

int scheduleAccessible::columnCount() const
{
    return int(shownColumns(view()).size());
}

int scheduleAccessible::rowCount() const
{
    return view()->model() ? view()->model()->rowCount(view()->rootIndex()) : 0;
}

QList<int> scheduleAccessible::selectedRows() const
{
    QList<int> rows;
    if (!view()->selectionModel())
        return rows;
    // selectedRows() yields only rows selected in full, so a lone selected cell does not make its
    // row count.
    for (const QModelIndex &index : view()->selectionModel()->selectedRows())
        rows << index.row();
    return rows;
}

bool scheduleAccessible::isRowSelected(int row) const
{
    return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, view()->rootIndex());
}

bool scheduleAccessible::selectRow(int row)
{
    // Column 0 only stands for the row here and may be hidden: the Rows flag below widens the
    // selection to every column.
    const QModelIndex index = viewIndex(view(), row, 0);
    if (!index.isValid() || !view()->selectionModel() || view()->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    // The selection model does not enforce the view's mode, so in single selection the old row has
    // to be cleared here. In the other modes the row is added to those already selected.
    const bool single = view()->selectionMode() == QAbstractItemView::SingleSelection;
    view()->selectionModel()->select(index,
        (single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) | QItemSelectionModel::Rows);
    return true;
}

bool scheduleAccessible::unselectRow(int row)
{
    const QModelIndex index = viewIndex(view(), row, 0);
    // In single selection the user cannot leave no row selected either.
    if (!index.isValid() || !view()->selectionModel() || view()->selectionMode() == QAbstractItemView::SingleSelection)
        return false;
    view()->selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

void scheduleAccessible::modelChange(QAccessibleTableModelChangeEvent *event)
{
    // Changed data leaves each cell in its place, and the texts are read from the model on every
    // call, so the children can stay. After any other change a row or column number may mean
    // something else, so all are dropped and made again on request.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
        forgetChildren();
}

// Pointers to children handed out before are invalid after this. The ids are cleared as well, so
// that headerCell() and cell() start afresh instead of looking up deleted interfaces.
void scheduleAccessible::forgetChildren()
{
    for (const QAccessible::Id id : std::as_const(headerIds))
        QAccessible::deleteAccessibleInterface(id);
    for (const QAccessible::Id id : std::as_const(cellIds))
        QAccessible::deleteAccessibleInterface(id);
    headerIds.clear();
    cellIds.clear();
}
