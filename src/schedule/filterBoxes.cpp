/*
 * Builds each box with its "All" entry already at index 0.
 */
#include "filterBoxes.h"

comboBoxNetwork::comboBoxNetwork(QWidget *parent)
    : QComboBox(parent)
{
    addItem(QStringLiteral("All"));
}

comboBoxShow::comboBoxShow(QWidget *parent)
    : QComboBox(parent)
{
    addItem(QStringLiteral("All"));
}
