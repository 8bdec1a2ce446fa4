#include "scan/DetectionData.h"

#include "platform/Log.h"
#include "scan/DetectionDataStore.h"

#include <QMutex>
#include <QMutexLocker>
#include <optional>

namespace {

QMutex s_mutex;
QString s_folder;

struct Chosen
{
    std::optional<DetectionDataStore::Stored> installed;
    QString origin;
};

const Chosen &chosen()
{
    static const Chosen choice = [] {
        QString folder;
        {
            QMutexLocker locker(&s_mutex);
            folder = s_folder;
        }
        Chosen result{std::nullopt, QStringLiteral("built in")};
        if (folder.isEmpty())
            return result;
        DetectionDataStore store(folder);
        QString why;
        std::optional<DetectionDataStore::Stored> holder;
        const DataBundle *bundle = store.usable(&holder, &why);
        if (!why.isEmpty())
            Log::warning(QStringLiteral("Detection data: %1 The built-in data %2 is used.")
                             .arg(why, DataBundle::builtIn().dataVersion()));
        if (bundle != &DataBundle::builtIn()) {
            result.installed = std::move(holder);
            result.origin = store.bundleFile();
        }
        return result;
    }();
    return choice;
}

} // namespace

void DetectionData::useStateFolder(const QString &folder)
{
    QMutexLocker locker(&s_mutex);
    s_folder = folder;
}

const DataBundle &DetectionData::inUse()
{
    const Chosen &choice = chosen();
    return choice.installed ? choice.installed->bundle : DataBundle::builtIn();
}

QString DetectionData::origin()
{
    return chosen().origin;
}
