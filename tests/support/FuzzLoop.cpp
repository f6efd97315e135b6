// The seeded mutation loop that runs a fuzz target under Wine, where libFuzzer cannot: for code that
// calls Win32 or depends on a 16-bit wchar_t. It has no coverage guidance, so the corpus and the
// dictionary carry the structure of the inputs; the seed and the input count make a run replayable.
//
//   <target> [--seed N] [--inputs N] [--seconds N] [--max-len N] [--timeout N] [--dict FILE] [--found DIR]
//            FOLDER...
//       runs every file of the corpus folders, then mutants of them, until a bound is reached
//   <target> FILE...
//       runs these inputs once each (a found input, to replay it)
//
// A target reports a broken property by aborting. Then, and on a crash, the input is written to the
// found folder as crash-<seed>-<number> and the process ends with 1; an input that runs longer than
// the timeout (10 s unless given) is written as timeout-<seed>-<number>.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace
{
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Options
{
    std::uint64_t seed = 0;
    bool seeded = false;
    std::uint64_t inputs = UINT64_MAX;
    double seconds = 0; // 0: no time bound
    std::size_t maxLen = 4096;
    unsigned timeout = 10;
    std::string dictionary;
    std::string found = ".";
    std::vector<std::string> paths;
};

// What the handlers of an abort or a crash need to keep the input that caused it.
const Bytes* g_current = nullptr;
std::uint64_t g_seed = 0;
std::uint64_t g_number = 0;
std::atomic<std::uint64_t> g_running{0}; // the number of the input running plus one; 0 between inputs
std::string g_found;

void KeepCurrentInput(const char* kind = "crash")
{
    if (!g_current)
        return;
    const std::string name =
        g_found + "/" + kind + "-" + std::to_string(g_seed) + "-" + std::to_string(g_number);
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(g_current->data()),
               static_cast<std::streamsize>(g_current->size()));
    std::fprintf(stderr, "input %llu of seed %llu broke the target; kept as %s\n",
                 static_cast<unsigned long long>(g_number), static_cast<unsigned long long>(g_seed),
                 name.c_str());
    std::fflush(stderr);
}

void OnAbort(int)
{
    KeepCurrentInput();
    std::_Exit(1);
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception)
{
    std::fprintf(stderr, "exception 0x%08lx\n", exception->ExceptionRecord->ExceptionCode);
    KeepCurrentInput();
    std::_Exit(1);
}

// Keeps an input that runs longer than the limit, as libFuzzer's -timeout does, and ends the run.
void Watch(unsigned limitSeconds)
{
    std::uint64_t seen = 0;
    unsigned seconds = 0;
    for (;;)
    {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::uint64_t running = g_running.load();
        seconds = running != 0 && running == seen ? seconds + 1 : 0;
        seen = running;
        if (seconds >= limitSeconds)
        {
            std::fprintf(stderr, "an input ran longer than %u s\n", limitSeconds);
            KeepCurrentInput("timeout");
            std::_Exit(1);
        }
    }
}

Bytes ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// libFuzzer's dictionary format: one token a line in double quotes, optionally after a name and '=';
// \\, \" and \xNN escapes; '#' starts a comment line.
std::vector<Bytes> ReadDictionary(const std::string& path)
{
    std::vector<Bytes> tokens;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
    {
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open)
            continue;
        Bytes token;
        for (size_t i = open + 1; i < close; ++i)
        {
            if (line[i] != '\\' || i + 1 >= close)
                token.push_back(static_cast<std::uint8_t>(line[i]));
            else if (line[i + 1] == 'x' && i + 3 < close && HexDigit(line[i + 2]) >= 0 &&
                     HexDigit(line[i + 3]) >= 0)
            {
                token.push_back(
                    static_cast<std::uint8_t>(HexDigit(line[i + 2]) * 16 + HexDigit(line[i + 3])));
                i += 3;
            }
            else
                token.push_back(static_cast<std::uint8_t>(line[++i]));
        }
        if (!token.empty())
            tokens.push_back(std::move(token));
    }
    return tokens;
}

class Mutator
{
public:
    Mutator(std::uint64_t seed, const std::vector<Bytes>& corpus, const std::vector<Bytes>& dictionary,
            std::size_t maxLen)
        : m_random(seed), m_corpus(corpus), m_dictionary(dictionary), m_maxLen(maxLen)
    {
    }

    // One to eight mutations stacked on the input.
    void Mutate(Bytes& input)
    {
        const int count = 1 + static_cast<int>(Below(8));
        for (int i = 0; i < count; ++i)
            MutateOnce(input);
        if (input.size() > m_maxLen)
            input.resize(m_maxLen);
    }

    std::size_t Below(std::size_t bound)
    {
        return bound == 0 ? 0 : static_cast<std::size_t>(m_random() % bound);
    }

private:
    void MutateOnce(Bytes& input)
    {
        static const std::uint8_t kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, '%', '\\', '"', ' ',
                                                    '\r', '\n', '[',  ']',  '=',  ';', '0',  '9', 'n'};
        const size_t at = Below(input.size() + 1);
        switch (Below(11))
        {
        case 0: // flip a bit
            if (!input.empty())
                input[Below(input.size())] ^= static_cast<std::uint8_t>(1u << Below(8));
            break;
        case 1: // any byte
            if (!input.empty())
                input[Below(input.size())] = static_cast<std::uint8_t>(m_random());
            break;
        case 2: // a byte that readers of text treat specially
            if (!input.empty())
                input[Below(input.size())] = kInteresting[Below(std::size(kInteresting))];
            break;
        case 3: // insert a few random bytes
        {
            Bytes bytes(1 + Below(16));
            for (auto& b : bytes)
                b = static_cast<std::uint8_t>(m_random());
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
            break;
        }
        case 4: // erase a range
            if (at < input.size())
                input.erase(input.begin() + static_cast<std::ptrdiff_t>(at),
                            input.begin() + static_cast<std::ptrdiff_t>(
                                                at + 1 + Below(std::min<size_t>(32, input.size() - at))));
            break;
        case 5: // copy a range of the input elsewhere into it
            if (!input.empty())
            {
                const size_t from = Below(input.size());
                const Bytes range(input.begin() + static_cast<std::ptrdiff_t>(from),
                                  input.begin() +
                                      static_cast<std::ptrdiff_t>(
                                          from + 1 + Below(std::min<size_t>(64, input.size() - from))));
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), range.begin(), range.end());
            }
            break;
        case 6: // insert or overwrite with a dictionary token
            if (!m_dictionary.empty())
            {
                const Bytes& token = m_dictionary[Below(m_dictionary.size())];
                if (Below(2) == 0 || at + token.size() > input.size())
                    input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), token.begin(), token.end());
                else
                    std::copy(token.begin(), token.end(), input.begin() + static_cast<std::ptrdiff_t>(at));
            }
            break;
        case 7: // splice: the tail of another corpus input
            if (!m_corpus.empty())
            {
                const Bytes& other = m_corpus[Below(m_corpus.size())];
                const size_t from = Below(other.size() + 1);
                input.resize(at);
                input.insert(input.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
            }
            break;
        case 8: // a long run: one byte or a short pattern repeated, for huge texts
        {
            Bytes pattern(1 + Below(4));
            for (auto& b : pattern)
                b = input.empty() || Below(2) == 0 ? static_cast<std::uint8_t>(m_random())
                                                   : input[Below(input.size())];
            const size_t length = Below(m_maxLen);
            Bytes run;
            while (run.size() < length)
                run.insert(run.end(), pattern.begin(), pattern.end());
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
            break;
        }
        case 9: // cut short
            input.resize(at);
            break;
        default: // add or subtract a little from a byte, as a counter or length would change
            if (!input.empty())
                input[Below(input.size())] += static_cast<std::uint8_t>(Below(33) - 16);
            break;
        }
    }

    std::mt19937_64 m_random;
    const std::vector<Bytes>& m_corpus;
    const std::vector<Bytes>& m_dictionary;
    std::size_t m_maxLen;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seed" && hasValue)
        {
            options.seed = std::strtoull(argv[++i], nullptr, 10);
            options.seeded = true;
        }
        else if (arg == "--inputs" && hasValue)
            options.inputs = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--seconds" && hasValue)
            options.seconds = std::strtod(argv[++i], nullptr);
        else if (arg == "--max-len" && hasValue)
            options.maxLen = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--timeout" && hasValue)
            options.timeout = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--dict" && hasValue)
            options.dictionary = argv[++i];
        else if (arg == "--found" && hasValue)
            options.found = argv[++i];
        else if (arg.rfind("--", 0) == 0)
            return false;
        else
            options.paths.push_back(arg);
    }
    return true;
}

void Run(const Bytes& input, std::uint64_t number)
{
    g_current = &input;
    g_number = number;
    g_running = number + 1;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    g_running = 0;
    g_current = nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(
            stderr,
            "usage: %s [--seed N] [--inputs N] [--seconds N] [--max-len N] [--timeout N] [--dict FILE] "
            "[--found DIR] FOLDER... | FILE...\n",
            argv[0]);
        return 2;
    }
    if (!options.seeded)
        options.seed =
            std::random_device{}() ^
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    g_seed = options.seed;
    g_found = options.found;
    std::signal(SIGABRT, OnAbort);
    ::SetUnhandledExceptionFilter(OnCrash);
    // A crash must end the run at once, not open a dialog.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    if (options.timeout > 0)
        std::thread(Watch, options.timeout).detach();

    std::vector<Bytes> corpus;
    bool replay = false;
    for (const std::string& path : options.paths)
    {
        if (fs::is_directory(path))
        {
            for (const auto& entry : fs::directory_iterator(path))
                if (entry.is_regular_file())
                    corpus.push_back(ReadFile(entry.path()));
        }
        else
        {
            corpus.push_back(ReadFile(path));
            replay = true;
        }
    }
    const std::vector<Bytes> dictionary =
        options.dictionary.empty() ? std::vector<Bytes>() : ReadDictionary(options.dictionary);
    std::printf("seed %llu: %zu corpus inputs, %zu dictionary tokens\n",
                static_cast<unsigned long long>(options.seed), corpus.size(), dictionary.size());
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&]
    { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    std::uint64_t count = 0;
    for (const Bytes& input : corpus)
        Run(input, count++);
    if (!replay)
    {
        Mutator mutator(options.seed, corpus, dictionary, options.maxLen);
        Bytes input;
        while (count < options.inputs && (options.seconds <= 0 || elapsed() < options.seconds))
        {
            // Half the time a fresh corpus input, else another step away from the last mutant.
            if (!corpus.empty() && (input.empty() || mutator.Below(2) == 0))
                input = corpus[mutator.Below(corpus.size())];
            mutator.Mutate(input);
            Run(input, count++);
            if (count % 100000 == 0)
            {
                std::printf("#%llu in %.0f s\n", static_cast<unsigned long long>(count), elapsed());
                std::fflush(stdout);
            }
        }
    }
    std::printf("seed %llu: %llu inputs in %.1f s, no property broken\n",
                static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(count),
                elapsed());
    return 0;
}
