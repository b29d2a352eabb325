// ssip_recorder.h: just enough of a speech daemon for the engine's client, run
// inside a benchmark: it answers as the daemon does and notes when each text
// arrived, on the clock the benchmark gives it.
#pragma once

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// Listens on a Unix socket and speaks the server side of a line protocol, with one thread
// accepting connections and one more serving each client. Text sent after a SPEAK command is
// gathered up to a line holding a single dot, stamped with the caller's clock and appended to a
// list that arrival_after searches. The mutex guards that list and the client and thread lists.
// Call start before expecting connections; stop, also run by the destructor, ends the threads.
class ssip_recorder {
  public:
    using clock_fn = double (*)();

    bool start(const std::string& path, clock_fn clock) {
        now = clock;
        listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (listener < 0 || path.size() >= sizeof(addr.sun_path))
            return false;
        // The address was zeroed and the path is strictly shorter than sun_path, so a terminating
        // zero remains after the copy.
        path.copy(addr.sun_path, path.size());
        // A socket file left by an earlier run would make bind fail with address in use.
        unlink(path.c_str());
        if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(listener, 8) != 0)
            return false;
        acceptor = std::thread([this] { accept_loop(); });
        return true;
    }

    void stop() {
        // Not joinable means never started or already stopped, so the destructor may follow an
        // explicit stop.
        if (!acceptor.joinable())
            return;
        shutdown(listener, SHUT_RDWR);
        close(listener);
        // After this join no client or server thread can be added, so the loops below see complete
        // lists.
        acceptor.join();
        std::lock_guard<std::mutex> lock(m);
        for (int fd : clients)
            shutdown(fd, SHUT_RDWR);
        for (auto& th : servers)
            th.join();
        // Closed only after the joins, so no serving thread can still be using a descriptor number
        // the system might hand out again.
        for (int fd : clients)
            close(fd);
        clients.clear();
        servers.clear();
    }

    ~ssip_recorder() { stop(); }

    // When `text` first arrived at or after `since`; 0 when it did not.
    double arrival_after(const std::string& text, double since) {
        std::lock_guard<std::mutex> lock(m);
        for (const auto& a : spoken)
            if (a.second >= since && a.first == text)
                return a.second;
        return 0;
    }

  private:
    clock_fn now = nullptr;
    int listener = -1;
    std::thread acceptor;
    std::mutex m;
    std::vector<int> clients;
    std::vector<std::thread> servers;
    std::vector<std::pair<std::string, double>> spoken;

    void accept_loop() {
        for (;;) {
            int fd = accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
            std::lock_guard<std::mutex> lock(m);
            clients.push_back(fd);
            servers.emplace_back([this, fd] { serve(fd); });
        }
    }

    static void reply(int fd, const std::string& text) {
        // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE and by
        // default end the benchmark.
        if (send(fd, text.data(), text.size(), MSG_NOSIGNAL) < 0)
            return;
    }

    void serve(int fd) {
        std::string buffer;
        bool in_data = false;
        std::string data;
        int next_id = 1;
        char chunk[4096];
        for (;;) {
            std::size_t end;
            // One recv may bring several lines or part of one; complete lines are handled here and
            // the rest waits in the buffer.
            while ((end = buffer.find("\r\n")) != std::string::npos) {
                std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                if (in_data) {
                    if (line == ".") {
                        in_data = false;
                        // Read before taking the lock, so waiting for the mutex does not add to
                        // the arrival time.
                        double at = now();
                        {
                            std::lock_guard<std::mutex> lock(m);
                            spoken.emplace_back(data, at);
                        }
                        reply(fd, "225-" + std::to_string(next_id++) + "\r\n225 OK MESSAGE QUEUED\r\n");
                    } else {
                        // Joins lines without a trailing break: "a" then "b" is stored as
                        // "a\r\nb".
                        data += (data.empty() ? "" : "\r\n") + line;
                    }
                    continue;
                }
                std::string upper = line;
                std::transform(upper.begin(), upper.end(), upper.begin(),
                               [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                if (upper.rfind("SPEAK", 0) == 0) {
                    in_data = true;
                    data.clear();
                    reply(fd, "230 OK RECEIVING DATA\r\n");
                } else if (upper.rfind("CANCEL", 0) == 0) {
                    reply(fd, "213 OK CANCELED\r\n");
                } else if (upper.rfind("QUIT", 0) == 0) {
                    reply(fd, "231 HAPPY HACKING\r\n");
                } else if (upper.rfind("SET SELF CLIENT_NAME", 0) == 0) {
                    reply(fd, "208 OK CLIENT NAME SET\r\n");
                } else if (upper.rfind("SET SELF PRIORITY", 0) == 0) {
                    reply(fd, "202 OK PRIORITY SET\r\n");
                } else if (upper.rfind("SET", 0) == 0) {
                    // Must come after the two longer SET tests, since this prefix matches them
                    // too.
                    reply(fd, "203 OK SET\r\n");
                } else {
                    reply(fd, "500 ERR INVALID COMMAND\r\n");
                }
            }
            ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
            if (n <= 0)
                return;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
};
