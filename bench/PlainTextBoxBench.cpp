// The exact multi-line text box against the plain one it is built on, with a text of many lines:
// writing and reading the whole text, and a typed key.
#include "platform/ui/PlainTextBox.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

// Each line holds 12 UTF-16 units: CJK text, a no-break space, a tab, ASCII and a CR LF. So 10,000
// lines come to 120,000 units.
QString ManyLines(int lines) {
    QString text;
    for (int line = 0; line < lines; ++line)
        text += QStringLiteral("第一行\u00A0文字\tabc\r\n");
    return text;
}

void BM_SetTextAndText(benchmark::State& state) {
    const QString text = ManyLines(static_cast<int>(state.range(0)));
    kvo::ui::PlainTextBox box;
    for (auto _ : state) {
        // Both the write and the full read-back are timed in every iteration.
        box.SetText(text);
        benchmark::DoNotOptimize(box.Text());
    }
}
BENCHMARK(BM_SetTextAndText)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PlainSetAndToPlainText(benchmark::State& state) {
    const QString text = ManyLines(static_cast<int>(state.range(0)));
    QPlainTextEdit box;
    for (auto _ : state) {
        box.setPlainText(text);
        benchmark::DoNotOptimize(box.toPlainText());
    }
}
BENCHMARK(BM_PlainSetAndToPlainText)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// One template drives both boxes; Box only needs setPlainText and moveCursor. The setup stays
// outside the timed loop, and the cursor sits at the end, so each key lands after the long text.
// The text then grows by one character per iteration.
template <class Box> void TypeKeys(benchmark::State& state, Box& box) {
    box.setPlainText(ManyLines(static_cast<int>(state.range(0))));
    box.moveCursor(QTextCursor::End);
    for (auto _ : state)
        QTest::keyClick(&box, Qt::Key_A);
}

void BM_TypedKey(benchmark::State& state) {
    kvo::ui::PlainTextBox box;
    TypeKeys(state, box);
}
BENCHMARK(BM_TypedKey)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PlainTypedKey(benchmark::State& state) {
    QPlainTextEdit box;
    TypeKeys(state, box);
}
BENCHMARK(BM_PlainTypedKey)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // This must run before QApplication is constructed. It picks the offscreen platform unless the
    // caller has already chosen one, so the benchmark runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
