// Opening the "Port" menu, which reads the machine's serial ports again: the window's handler
// with the platform's quick list (sysfs on Linux, names and descriptions), with Qt's serial
// port module in its place (the list of systems without a quick one), and with a list that
// changes at every opening (the items made anew); beside them the two listings alone, and the
// whole popup as the user sees it.

#include "app/MainWindow.h"
#include "control/SessionController.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QMenu>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using lx::platform::SerialPort;

QList<SerialPort> QtSerialPorts()
{
    QList<SerialPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append({info.portName(), info.description()});
    return ports;
}

// Eight adapters, half of them replaced at every other listing.
QList<SerialPort> ChangingPorts()
{
    static int n = 0;
    QList<SerialPort> ports;
    for (int i = 0; i < 8; ++i)
        ports.append({QStringLiteral("COM%1").arg(i < 4 || n % 2 ? i + 1 : i + 11), QStringLiteral("USB Serial Port")});
    ++n;
    return ports;
}

struct Window {
    QTemporaryDir dir;
    std::unique_ptr<lx::app::MainWindow> window;
    std::unique_ptr<lx::control::SessionController> controller;

    explicit Window(std::function<QList<SerialPort>()> ports)
    {
        lx::app::MainOptions o;
        o.workFolder = dir.path();
        o.debugging = false;
        o.serialPorts = std::move(ports);
        o.extraPorts = {QStringLiteral("/tmp/lintrex-sim")};
        o.messageHandler = [](lx::MsgKind, const QString&, lx::MsgButtons) { return lx::MsgAnswer::Ok; };
        window = std::make_unique<lx::app::MainWindow>(o);
        controller = std::make_unique<lx::control::SessionController>(*window, window->clock());
        window->setController(controller.get());
        window->show();
        window->deferredStartUp();
    }
    ~Window() { window->close(); }
    QMenu* portMenu() const { return window->findChild<QMenu*>(QStringLiteral("portMenu")); }
};

void BM_PlatformSerialPorts(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(lx::platform::serialPorts());
}
BENCHMARK(BM_PlatformSerialPorts)->Unit(benchmark::kMillisecond);

void BM_QtSerialPortInfo(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QtSerialPorts());
}
BENCHMARK(BM_QtSerialPortInfo)->Unit(benchmark::kMillisecond);

// The handler of the menu's opening; range 0: the platform's list, 1: Qt's, 2: a changing one.
void BM_PortMenuOpening(benchmark::State& state)
{
    const std::function<QList<SerialPort>()> lists[] = {&lx::platform::serialPorts, &QtSerialPorts, &ChangingPorts};
    Window w(lists[state.range(0)]);
    QMenu* menu = w.portMenu();
    for (auto _ : state)
        emit menu->aboutToShow();
    state.counters["items"] = double(w.window->portItems().size());
}
BENCHMARK(BM_PortMenuOpening)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The whole popup on the offscreen platform: the handler, the layout and the painting.
void BM_PortMenuPopup(benchmark::State& state)
{
    Window w(&lx::platform::serialPorts);
    QMenu* menu = w.portMenu();
    for (auto _ : state) {
        menu->popup(QPoint(10, 10));
        QCoreApplication::processEvents();
        menu->hide();
    }
}
BENCHMARK(BM_PortMenuPopup)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
