// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QModelIndex>

class treeViewEpisodes;

// What a screen reader finds in the schedule: a header cell per column on
// screen, then the cells of each row, both in the order the user arranged the
// columns. Qt's own interface for tree views lists every column of the model,
// so the hidden summary column was read out as a header "7" and a cell per row.
class scheduleAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit scheduleAccessible(treeViewEpisodes *view);
    ~scheduleAccessible() override;

    // Makes Qt ask us for the schedule's interface; call before the first query.
    static void install();
    // The number of the child that stands for the cell at `index`, as this
    // interface counts children; -1 when its column is hidden.
    static int childIndex(const treeViewEpisodes *view, const QModelIndex &index);
    // The logical columns on screen, in the order they are shown.
    static QList<int> shownColumns(const treeViewEpisodes *view);

    QAccessible::Role role() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    // The schedule selects whole rows only.
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

    // The interface of the header cell of logical column `column`.
    QAccessibleInterface *headerCell(int column) const;
    // The interface of the cell at `index` of the view's model.
    QAccessibleInterface *cell(const QModelIndex &index) const;

private:
    treeViewEpisodes *view() const;
    void forgetChildren();

    // Interfaces handed out, kept so each cell keeps one identity.
    mutable QHash<int, QAccessible::Id> headerIds; // by logical column
    mutable QHash<quint64, QAccessible::Id> cellIds; // by row and logical column
};
