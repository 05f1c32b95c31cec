// Qt-free stress of the HTTP bridge's reply cell and the worker's command queue, built plain
// in the test suite and with ThreadSanitizer by scripts/sanitize-tests. Each round races a
// worker that may give up or be stopped against an application side that answers, declines
// or answers late; every cell must be released exactly once and no answer read after release.
#include "scripting/js_bridge.h"

#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace vorlu::jsbridge;
using namespace std::chrono_literals;

namespace {

int g_failures = 0;

void check(bool ok, const char *what)
{
    if (!ok) {
        ++g_failures;
        std::fprintf(stderr, "FAIL: %s\n", what);
    }
}

struct Request
{
    Word cell;
    int round;
};

// Worker and application side over one request queue, with racing give-ups and answers.
void raceRounds(int rounds)
{
    CommandQueue<Request> requests;
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};

    std::thread app([&] {
        std::mt19937 rng(7);
        while (auto r = requests.waitPop()) {
            if (r->round < 0)
                break; // every request before it was answered or declined
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 400));
            ReplyCell *cell = cellFromAddress(r->cell);
            if (rng() % 4 == 0)
                decline(cell);
            else
                deliver(cell, "answer " + std::to_string(r->round));
        }
    });

    std::mt19937 rng(11);
    for (int i = 0; i < rounds; ++i) {
        ReplyCell *cell = newCell();
        check(requests.push({cellAddress(cell), i}), "push");
        const auto giveUp = std::chrono::milliseconds(rng() % 2);
        const auto answer = awaitAnswer(cell, giveUp, stop, 50us);
        if (answer) {
            check(*answer == "answer " + std::to_string(i), "answer belongs to its round");
            answered.fetch_add(1);
        }
    }
    requests.push({0, -1});
    app.join();
    check(answered.load() > 0, "some answers arrived");
    check(answered.load() < rounds, "some rounds were given up or declined");
}

// The stop flag (dispose) ends a waiting worker; the application side still finishes.
void stopWhileWaiting()
{
    for (int i = 0; i < 200; ++i) {
        std::atomic<bool> stop{false};
        ReplyCell *cell = newCell();
        std::thread worker(
            [&] { check(!awaitAnswer(cell, 10s, stop, 20us), "stopped worker has no answer"); });
        std::this_thread::sleep_for(std::chrono::microseconds(i % 50));
        stop.store(true);
        worker.join();
        deliver(cell, "too late"); // releases the abandoned cell
    }
}

// Producers racing close(): pushes after close are refused, the consumer ends.
void queueClose()
{
    for (int round = 0; round < 50; ++round) {
        CommandQueue<int> q;
        std::atomic<int> popped{0};
        std::thread consumer([&] {
            while (q.waitPop())
                popped.fetch_add(1);
        });
        std::vector<std::thread> producers;
        std::atomic<int> accepted{0};
        for (int p = 0; p < 3; ++p) {
            producers.emplace_back([&] {
                for (int i = 0; i < 200; ++i)
                    accepted.fetch_add(q.push(i) ? 1 : 0);
            });
        }
        std::this_thread::sleep_for(std::chrono::microseconds(round * 10));
        q.close();
        for (auto &t : producers)
            t.join();
        consumer.join();
        check(popped.load() <= accepted.load(), "nothing popped that was not pushed");
        check(!q.push(1), "push after close refused");
        check(!q.tryPop(), "nothing left after close");
    }
}

} // namespace

int main()
{
    raceRounds(3000);
    stopWhileWaiting();
    queueClose();
    check(liveCells() == 0, "every cell released");
    std::printf("%s (%d failures, %ld cells left)\n", g_failures ? "FAILED" : "PASSED", g_failures,
                liveCells());
    return g_failures ? 1 : 0;
}
