// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QStringList>

#include "store/storeProblem.h"
#include "store/userPreferences.h"

class QAbstractButton;
class localStore;
class storeEvents;

namespace Ui {
class preferences;
}

// Edits the nine user preferences of the settings table, the guide source,
// the calendar file and the language.
// OK stores all nine, says so on the store's events, closes and tells what
// was chosen; the window applies it. When the store refuses them the dialog
// stays open and says so through `refused`.
class preferences : public QDialog
{
    Q_OBJECT

public:
    // `source` is the guide source in use, "tvmaze" or "site".
    preferences(localStore &store, storeEvents &events, const QString &source, QWidget *parent);
    ~preferences() override;

    // The nine settings the dialog edits, in the order they are read and written.
    static const QStringList &settingNames();
    // The entry of the time format box that shows `format`: one of the offered
    // formats, or the last entry, Custom, for any other text.
    static int formatChoiceOf(const QString &format);

signals:
    // OK stored `chosen`; `source` is the guide source chosen, stored with
    // every subscription marked stale when it is a new one.
    void saved(const userPreferences &chosen, const QString &source);
    // OK stored nothing: `problem` refused it. The dialog is still open.
    void refused(const storeProblem &problem);

public slots:
    void save();
    void restoreDefaults(QAbstractButton *button);

private:
    void load(const QString &source);
    // The controls as one value.
    userPreferences chosen() const;
    // The Language setting chosen: a code, or empty for the system's.
    QString chosenLanguage() const;
    void showValues(const userPreferences &value);
    // The format's entry in the box and its text in the field, which only
    // Custom lets the user edit.
    void showFormat(const QString &format);
    void formatChosen(int index);

    Ui::preferences *ui;
    localStore &store;
    storeEvents &events;
    // The guide source in use when the dialog opened.
    QString openedSource;
};
