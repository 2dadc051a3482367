/*
 * Links the settings to the Markdown warm-up through a shared block guarded by a mutex. The
 * settings' change signal writes the block, while the warm-up callback and options() copy from it.
 * The callback is registered on construction and cleared on destruction.
 */
#include "renderwarmupbinding.h"

#include "markdownwarmup.h"
#include "renderwarmup.h"
#include "settingsstore.h"

#include <QMutexLocker>
#include <QStringList>

RenderWarmUpBinding::RenderWarmUpBinding(SettingsStore &settings, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    // No lock is needed yet: nothing else can reach the block before the connection and the
    // callback below exist.
    m_shared->options.erpBaseUrl = settings.frappeBaseURL();
    const std::shared_ptr<Shared> shared = m_shared;
    connect(&settings, &SettingsStore::frappeBaseURLChanged, this, [shared, source = &settings] {
        QMutexLocker lock(&shared->mutex);
        shared->options.erpBaseUrl = source->frappeBaseURL();
    });

    // The worker keeps its own reference, so a warm-up under way when this binding goes still reads
    // valid settings.
    const MarkdownWarmUp warmUp = markdownWarmUp([shared] {
        // The returned copy is made before the lock is released, so the warm-up does not hold it
        // while rendering.
        QMutexLocker lock(&shared->mutex);
        return shared->options;
    });
    setRenderWarmUp([warmUp](const QString &markdown) { warmUp(QStringList{markdown}); });
}

RenderWarmUpBinding::~RenderWarmUpBinding()
{
    setRenderWarmUp({});
}

RenderOptions RenderWarmUpBinding::options() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->options;
}
