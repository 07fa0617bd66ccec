#include "StatusNotifierItem.h"

#include "Dialogs.h"
#include "Layout.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QImage>
#include <QList>
#include <QtEndian>

#include <algorithm>

namespace vesperon::qt::sni {

// The images of an item: each (iiay), width, height and the pixels as
// ARGB32 in network byte order.
struct Pixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using Pixmaps = QList<Pixmap>;

// (sa(iiay)ss): an icon name, its images, the title and the text.
struct ToolTip {
    QString iconName;
    Pixmaps pixmaps;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& out, const Pixmap& pixmap) {
    out.beginStructure();
    out << pixmap.width << pixmap.height << pixmap.argb;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, Pixmap& pixmap) {
    in.beginStructure();
    in >> pixmap.width >> pixmap.height >> pixmap.argb;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const ToolTip& tip) {
    out.beginStructure();
    out << tip.iconName << tip.pixmaps << tip.title << tip.text;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, ToolTip& tip) {
    in.beginStructure();
    in >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    in.endStructure();
    return in;
}

} // namespace vesperon::qt::sni

Q_DECLARE_METATYPE(vesperon::qt::sni::Pixmap)
Q_DECLARE_METATYPE(vesperon::qt::sni::ToolTip)

namespace vesperon::qt {

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");

// Each image of the icon as it is, smallest first: the host scales.
sni::Pixmaps PixmapsOf(const QIcon& icon) {
    QList<QSize> sizes = icon.availableSizes();
    std::ranges::sort(sizes, {}, [](const QSize& size) { return size.width() * size.height(); });
    sni::Pixmaps pixmaps;
    for (const QSize& size : sizes) {
        const QImage image = icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) continue;
        sni::Pixmap pixmap{image.width(), image.height(), {}};
        pixmap.argb.reserve(static_cast<qsizetype>(image.width()) * image.height() * 4);
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const quint32 networkOrder = qToBigEndian(row[x]);
                pixmap.argb.append(reinterpret_cast<const char*>(&networkOrder), sizeof networkOrder);
            }
        }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

} // namespace

// What the host reads and calls. QtDBus exports its properties, slots and
// signals, and describes them in the object's introspection data.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ Category)
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(int WindowId READ WindowId)
    Q_PROPERTY(QString IconName READ NoName)
    Q_PROPERTY(vesperon::qt::sni::Pixmaps IconPixmap READ IconPixmap)
    Q_PROPERTY(QString OverlayIconName READ NoName)
    Q_PROPERTY(vesperon::qt::sni::Pixmaps OverlayIconPixmap READ NoPixmaps)
    Q_PROPERTY(QString AttentionIconName READ NoName)
    Q_PROPERTY(vesperon::qt::sni::Pixmaps AttentionIconPixmap READ NoPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ NoName)
    Q_PROPERTY(vesperon::qt::sni::ToolTip ToolTip READ ToolTip)
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ Menu)

public:
    StatusNotifierItemAdaptor(QObject* item, sni::Pixmaps pixmaps, QString hint, std::function<void()> onClick)
        : QDBusAbstractAdaptor(item), pixmaps_(std::move(pixmaps)), hint_(std::move(hint)),
          onClick_(std::move(onClick)) {}

    QString Category() const { return QStringLiteral("ApplicationStatus"); }
    QString Id() const { return QCoreApplication::applicationName(); }
    QString Title() const { return ToQString(layout::kApplicationTitle); }
    QString Status() const { return QStringLiteral("Active"); }
    int WindowId() const { return 0; }
    QString NoName() const { return {}; }
    sni::Pixmaps IconPixmap() const { return pixmaps_; }
    sni::Pixmaps NoPixmaps() const { return {}; }
    // The hint's first line is its title, what follows its text.
    sni::ToolTip ToolTip() const {
        const qsizetype end = hint_.indexOf(QLatin1Char('\n'));
        if (end < 0) return {{}, {}, hint_, {}};
        return {{}, {}, hint_.left(end), hint_.mid(end + 1)};
    }
    // The host activates the item on a click rather than opening a menu.
    bool ItemIsMenu() const { return false; }
    QDBusObjectPath Menu() const { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }

    void SetHint(const QString& hint) {
        if (hint == hint_) return;
        hint_ = hint;
        Q_EMIT NewToolTip();
    }

public Q_SLOTS:
    void Activate(int, int) {
        if (onClick_) onClick_();
    }
    void SecondaryActivate(int, int) {}
    void ContextMenu(int, int) {}
    void Scroll(int, const QString&) {}

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    const sni::Pixmaps pixmaps_;
    QString hint_;
    std::function<void()> onClick_;
};

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, const QIcon& icon, const QString& hint,
                                       std::function<void()> onClick)
    : bus_(std::move(bus)),
      // The bus name hosts expect of an item: one item per process.
      service_(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid())),
      adaptor_(new StatusNotifierItemAdaptor(this, PixmapsOf(icon), hint, std::move(onClick))) {
    qDBusRegisterMetaType<sni::Pixmap>();
    qDBusRegisterMetaType<sni::Pixmaps>();
    qDBusRegisterMetaType<sni::ToolTip>();
    // A well-known name of its own, rather than the connection's: the
    // watcher drops the item when the name goes, so the icon leaves the
    // panel with this object while the program goes on.
    exported_ = bus_.isConnected() && bus_.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors);
    if (exported_ && !bus_.registerService(service_)) {
        bus_.unregisterObject(kItemPath);
        exported_ = false;
    }
}

StatusNotifierItem::~StatusNotifierItem() {
    if (!exported_) return;
    bus_.unregisterService(service_);
    bus_.unregisterObject(kItemPath);
}

void StatusNotifierItem::Register() {
    if (!exported_) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, kWatcher,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    bus_.send(call);
}

void StatusNotifierItem::SetHint(const QString& hint) {
    adaptor_->SetHint(hint);
}

} // namespace vesperon::qt

#include "StatusNotifierItem.moc"
