#ifndef _WIN32
#include "base/fd.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <utility>

#include "base/errno_text.hpp"

namespace {

bool isOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

struct PipeFds {
  base::Fd read;
  base::Fd write;
};

PipeFds makePipe() {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  return {base::Fd(fds[0]), base::Fd(fds[1])};
}

extern "C" void ignoreAlarm(int) {}

// Interrupts the calling thread's blocking calls every 200 microseconds, with
// no automatic restart, while it lives.
class Interrupter {
 public:
  Interrupter() {
    struct sigaction action = {};
    action.sa_handler = ignoreAlarm;  // no SA_RESTART: writes return early
    ::sigaction(SIGALRM, &action, &saved_);
    struct itimerval every = {{0, 200}, {0, 200}};
    ::setitimer(ITIMER_REAL, &every, nullptr);
  }
  ~Interrupter() {
    struct itimerval off = {};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &saved_, nullptr);
  }
  Interrupter(const Interrupter&) = delete;
  Interrupter& operator=(const Interrupter&) = delete;

 private:
  struct sigaction saved_;
};

// Interrupted and short writes into a pipe that a slow reader empties: every
// byte arrives, once and in order.
TEST(FdTest, WriteAllSurvivesInterruptedAndShortWrites) {
  std::string text(8 << 20, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 + i / 4096);
  PipeFds p = makePipe();
  // The alarm must interrupt the writer, not the reader: the reader starts
  // with it blocked.
  sigset_t alarm, old;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, &old);
  std::string received;
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(p.read.get(), buf, sizeof buf)) > 0) received.append(buf, n);
  });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  base::Status status;
  {
    Interrupter interrupter;
    status = p.write.writeAll(text);
  }
  p.write.reset();
  reader.join();
  EXPECT_FALSE(status) << status->message();
  EXPECT_TRUE(received == text) << "received " << received.size() << " of " << text.size();
}

TEST(FdTest, WriteAllReportsTheSystemText) {
  PipeFds p = makePipe();
  p.read.reset();
  struct sigaction ignore = {}, saved;
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &saved);
  base::Status status = p.write.writeAll("x");
  ::sigaction(SIGPIPE, &saved, nullptr);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->message(), base::errnoText(EPIPE));
}

// Each way an Fd lets go of its descriptor: whether the descriptor is still
// open afterwards, and who holds it.
TEST(FdTest, OwnershipFollowsMovesAndRelease) {
  struct Case {
    const char* name;
    bool staysOpen;
    int (*act)(base::Fd& fd);  // returns the descriptor the test must close, or -1
  };
  const Case cases[] = {
      {"owner destroyed", false,
       [](base::Fd& fd) {
         base::Fd owner(std::move(fd));
         return -1;
       }},
      {"reset", false,
       [](base::Fd& fd) {
         fd.reset();
         return -1;
       }},
      {"released", true, [](base::Fd& fd) { return fd.release(); }},
      {"moved to an owner that releases it", true,
       [](base::Fd& fd) {
         base::Fd owner;
         owner = std::move(fd);
         return owner.release();
       }},
      {"assigned over", false,
       [](base::Fd& fd) {
         PipeFds other = makePipe();
         fd = std::move(other.read);
         return -1;
       }},
  };
  for (const Case& c : cases) {
    PipeFds p = makePipe();
    int raw = p.write.get();
    int keep = c.act(p.write);
    EXPECT_EQ(isOpen(raw), c.staysOpen) << c.name;
    if (c.staysOpen) {
      EXPECT_FALSE(p.write.valid()) << c.name << ": two owners would close it";
    }
    if (keep >= 0) ::close(keep);
  }
}

}  // namespace
#endif  // _WIN32
