#pragma once

#include <QDialog>
#include <QStringList>

class QAbstractButton;
class kestro;

namespace Ui {
class preferences;
}

// Edits the nine user preferences of the settings table. OK stores all nine
// and makes the main window read them again.
class preferences : public QDialog
{
    Q_OBJECT

public:
    explicit preferences(kestro *parent);
    ~preferences() override;

    // The nine settings the dialog edits, in the order they are read and written.
    static const QStringList &settingNames();

public slots:
    void save();
    void restoreDefaults(QAbstractButton *button);

private:
    void load();

    Ui::preferences *ui;
    kestro *window;
};
