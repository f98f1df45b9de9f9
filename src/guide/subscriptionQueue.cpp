// SPDX-License-Identifier: GPL-3.0-or-later
#include "subscriptionQueue.h"

#include "store/subscriptionTable.h"
#include <QMutexLocker>

// Hands out shows one by one from batches read as they are needed. start() sets the order and the
// beginning, next() refills and steps on, and clear() ends it early; before the first start()
// there is nothing to hand out.
void subscriptionQueue::start(const QDateTime &from, bool all)
{
    threshold = from;
    everyOne = all;
    done = false;
    afterId = 0;
    afterName = QString();
    batch.clear();
    position = 0;
}

void subscriptionQueue::clear()
{
    done = true;
    batch.clear();
    position = 0;
}

bool subscriptionQueue::next(QSqlDatabase db, QMutex &lock, subscriptionTable::rememberedShow &out)
{
    if (position >= batch.size()) {
        if (done)
            return false;
        {
            QMutexLocker locker(&lock);
            batch = everyOne ? subscriptionTable::showsByNameAfter(db, afterName, batchSize)
                             : subscriptionTable::staleShowsAfter(db, threshold, afterId, batchSize);
        }
        position = 0;
        // A short batch is the last; the next one would begin after it anyway.
        done = batch.size() < batchSize;
        if (batch.isEmpty())
            return false;
        // Both marks are kept, though each order reads on from just one.
        afterId = batch.last().subId;
        afterName = batch.last().name;
    }
    out = batch.at(position++);
    return true;
}
