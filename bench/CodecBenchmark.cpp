// Reading and writing a transaction-log answer of 1,000 records with Chinese text, against a bare pugixml
// parse of the same bytes that only walks every element: the floor any reader on pugixml can reach.
#include "SoapEnvelope.h"

#include <benchmark/benchmark.h>

using namespace NS_service;
using namespace Qt::StringLiterals;

namespace {

using LogQuery = Op::JiaoYiLiuShui_query_DataSet4BCB;

// Builds 1000 records that share the same amounts and Chinese text. Buys and sells alternate by
// parity, quantities cycle from 100 to 5000 in steps of 100, and the seconds of the time cycle
// from 00 to 59.
ArrayOfJiaoYiLiuShuiInfo4BCB makeLog()
{
    ArrayOfJiaoYiLiuShuiInfo4BCB log;
    for (int i = 0; i < 1000; ++i) {
        JiaoYiLiuShuiInfo4BCB row;
        row.jiaoleibie = i % 2 ? u"实时买入"_s : u"埋单卖出"_s;
        row.jiaoyixingzhi = u"成交"_s;
        row.label = QString::number(600000 + i);
        row.name = u"浦发银行"_s;
        row.fashengshuliang = QString::number(100 * (i % 50 + 1));
        row.mairujia = u"10.23"_s;
        row.maichujia = u"0.00"_s;
        row.prebuyjia = u"10.20"_s;
        row.preselljia = u"0.00"_s;
        row.chengjiaojine = u"10230.00"_s;
        row.kouchufeiyong = u"15.35"_s;
        row.hejijine = u"10245.35"_s;
        row.dongjiezijin = u"0.00"_s;
        row.jiaoyiyinkui = u"-15.35"_s;
        row.jiaoyishijian = u"2012-03-05 10:15:%1"_s.arg(i % 60, 2, 10, QLatin1Char('0'));
        row.jieguo = u"交易成功"_s;
        row.aacountName = u"免费账户"_s;
        row.aacountType = u"普通账户"_s;
        log.append(row);
    }
    return log;
}

const QString ns = u"http://brightfen.com/webservice/"_s;

const std::string &answerText()
{
    // Built once on first use and shared by the read benchmarks, so each of them parses the same
    // bytes.
    static const std::string text = [] {
        const ArrayOfJiaoYiLiuShuiInfo4BCB log = makeLog();
        return soap::writeResponse<LogQuery>(&log, ns);
    }();
    return text;
}

// Counts the node and every element below it. Text and other non-element children are skipped, so
// the walk touches each element exactly once.
size_t walk(const pugi::xml_node &node)
{
    size_t count = 1;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            count += walk(child);
        }
    }
    return count;
}

void BM_BarePugixmlParse(benchmark::State &state)
{
    const std::string &text = answerText();
    for (auto _ : state) {
        // A fresh document is made each round, so both parsing and teardown are timed.
        pugi::xml_document document;
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(walk(document.document_element()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ReadAnswer(benchmark::State &state)
{
    const std::string &text = answerText();
    for (auto _ : state) {
        // The log is destroyed at the end of each round, inside the timed part, so freeing the
        // records counts here.
        auto log = soap::readResponse<LogQuery>(text);
        benchmark::DoNotOptimize(log.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    // Reports the answer's size, in KiB, beside the rate.
    state.counters["answer_kB"] = double(text.size()) / 1024.0;
}

// The same read, with the records freed outside the timed part: what the caller pays to get them.
void BM_ReadAnswerKeepRecords(benchmark::State &state)
{
    const std::string &text = answerText();
    for (auto _ : state) {
        auto log = soap::readResponse<LogQuery>(text);
        benchmark::DoNotOptimize(log.data());
        // Freeing the records while the clock is paused leaves that cost out of the time.
        state.PauseTiming();
        log = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_WriteAnswer(benchmark::State &state)
{
    const ArrayOfJiaoYiLiuShuiInfo4BCB log = makeLog();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = soap::writeResponse<LogQuery>(&log, ns);
        // Every round writes the same records, so the last size stands for all rounds in the byte
        // rate.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

} // namespace

BENCHMARK(BM_BarePugixmlParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAnswer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAnswerKeepRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteAnswer)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
