// A style plugin that only leaves a mark: the file that KORVANE_TEST_MARK
// names is made as soon as the plugin is loaded, before Qt asks it for
// anything.

#include <QStylePlugin>

#include <cstdio>
#include <cstdlib>

namespace {

const bool marked = [] {
    if (const char *mark = std::getenv("KORVANE_TEST_MARK"))
        if (std::FILE *file = std::fopen(mark, "w"))
            std::fclose(file);
    return true;
}();

} // namespace

class MarkStylePlugin : public QStylePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "mark_style.json")

public:
    QStyle *create(const QString &) override { return nullptr; }
};

#include "mark_style.moc"
