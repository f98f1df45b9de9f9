// SPDX-License-Identifier: GPL-3.0-or-later
#include "askUser.h"

#include <QFileDialog>
#include <optional>

namespace {

// Answers questions, file dialogs and messages either from values set beforehand or with the real
// Qt dialogs. A single-use answer or file name goes first, then the installed handler, and the
// user is asked only when neither is set; messages have just the handler. These variables are
// shared by the whole program, so a handler stays in force until it is replaced.
std::optional<QMessageBox::StandardButton> nextAnswer;
askUser::questionHandler handler;
std::optional<QString> nextFileName;
askUser::fileHandler fileDialogHandler;
askUser::messageHandler messageReader;

// Call only while nextFileName holds a value. It is emptied here, so the following dialog is
// answered anew.
QString takeNextFileName()
{
    QString name = *nextFileName;
    nextFileName.reset();
    return name;
}

} // namespace

QMessageBox::StandardButton askUser::question(QWidget *parent, const QString &title, const QString &text)
{
    // Used up before returning, so one set answer cannot also settle a later question.
    if (nextAnswer) {
        const QMessageBox::StandardButton answer = *nextAnswer;
        nextAnswer.reset();
        return answer;
    }
    if (handler)
        return handler(parent, title, text);
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

QString askUser::openFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    // Tests whether a name was set, not whether it has text: an empty one still answers and plays
    // the cancelled dialog.
    if (nextFileName)
        return takeNextFileName();
    if (fileDialogHandler)
        return fileDialogHandler(parent, caption, folder, filter);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString askUser::saveFileName(QWidget *parent, const QString &caption, const QString &path, const QString &filter)
{
    if (nextFileName)
        return takeNextFileName();
    if (fileDialogHandler)
        return fileDialogHandler(parent, caption, path, filter);
    return QFileDialog::getSaveFileName(parent, caption, path, filter);
}

void askUser::tell(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    if (messageReader) {
        messageReader(parent, icon, title, text);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // File names and the reasons the system gives are text, never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void askUser::setNextAnswer(QMessageBox::StandardButton answer)
{
    nextAnswer = answer;
}

void askUser::setQuestionHandler(questionHandler newHandler)
{
    // An empty function resets it, because question() tests the handler before calling it.
    handler = std::move(newHandler);
}

void askUser::setNextFileName(const QString &name)
{
    nextFileName = name;
}

void askUser::setFileHandler(fileHandler handler)
{
    fileDialogHandler = std::move(handler);
}

void askUser::setMessageHandler(messageHandler handler)
{
    messageReader = std::move(handler);
}
