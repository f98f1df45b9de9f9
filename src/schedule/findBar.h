// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class treeViewEpisodes;

// The find field over the schedule: the schedule keeps only the rows that
// hold each word typed in their show, title, network or number, within the
// mode and filters in force. Enter goes to the next row found, Shift+Enter to the one
// before, Escape clears the text and closes the bar. A refresh of the
// schedule keeps the text applied.
class findBar : public QWidget
{
    Q_OBJECT

public:
    explicit findBar(treeViewEpisodes *view, QWidget *parent = nullptr);

    // What the count says: the row found that is current among all found
    // ("3 of 12"), or how many were found when none is current.
    static QString countText(int current, int found);

    QLineEdit *field() const { return findField; }
    QLabel *count() const { return findCount; }

public slots:
    // Shows the bar with its text selected, ready for typing.
    void open();
    // Clears the text, so every row shows again, hides the bar and gives the
    // schedule the focus.
    void close();
    // The next row found, after the last the first; and the one before.
    void next();
    void previous();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void find(const QString &text);
    // Makes the row `row` of the schedule current, selected and in view.
    void goTo(int row);
    void showCount();

    treeViewEpisodes *view;
    QLineEdit *findField;
    QLabel *findCount;
    QToolButton *closeButton;
};
