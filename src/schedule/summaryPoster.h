// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;
class localStore;
class posterStore;

// The poster of the summary's show, beside its heading, with TVmaze's
// credit under it. A show without one, or whose image was refused or would
// not read, gets a plain placeholder and no credit; with no episode
// summarised it is not shown at all. The picture fits the panel's height.
class summaryPoster : public QWidget
{
    Q_OBJECT

public:
    explicit summaryPoster(QWidget *parent = nullptr);

    // Asks `posters` for the posters of the shows it is given, whose
    // addresses it reads from `store` under its dbLock.
    void follow(posterStore &posters, localStore &store);

    // Shows `image` for `show`; a null image is the placeholder.
    void setPoster(const QImage &image, const QString &show);
    const QImage &poster() const { return image; }
    QString shownShow() const { return shownName; }
    QLabel *credit() const { return creditLine; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

public slots:
    // The show of the episode summarised; empty for none.
    void showFor(const QString &name);

private:
    void placeParts();

    QImage image;
    QString shownName;
    QString address;
    QWidget *picture;
    QLabel *creditLine;
    posterStore *posters = nullptr;
    localStore *store = nullptr;
};
