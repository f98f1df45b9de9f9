#pragma once

#include <QComboBox>

// The network and show filters. "All", the first entry, means no filter.
class comboBoxNetwork : public QComboBox
{
    Q_OBJECT

public:
    explicit comboBoxNetwork(QWidget *parent = nullptr);
};

class comboBoxShow : public QComboBox
{
    Q_OBJECT

public:
    explicit comboBoxShow(QWidget *parent = nullptr);
};
