// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

// Every question and file dialog of the program goes through here, so a test
// can give the answer a person would.
class askUser
{
public:
    // A Yes/No question whose default is No.
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text);
    static QString openFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &path, const QString &filter);
    // A message the user reads and closes, shown as plain text.
    static void tell(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text);

    // For tests: the answer to the next question only, or a handler that
    // answers every question until it is reset; the next file dialog's name
    // (an empty text is a cancelled dialog).
    static void setNextAnswer(QMessageBox::StandardButton answer);
    using questionHandler = std::function<QMessageBox::StandardButton(QWidget *, const QString &, const QString &)>;
    static void setQuestionHandler(questionHandler handler);
    static void setNextFileName(const QString &name);
    // Answers every file dialog until it is reset, seeing what the user would
    // see: the caption, the starting path and the filter.
    using fileHandler = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
    static void setFileHandler(fileHandler handler);
    // Sees every message in place of the user until it is reset.
    using messageHandler = std::function<void(QWidget *, QMessageBox::Icon, const QString &, const QString &)>;
    static void setMessageHandler(messageHandler handler);
};
