// Follows the saving of clips into a date directory by polling it, for crash-safety.sh:
//   clip_progress kill PID DIR SIZE MOMENT TIMEOUT_S
//       kills PID (Quillbox) with SIGKILL at MOMENT of its saving into DIR, or at the first later moment
//       seen, polling every 0.2 ms; prints "watching" once it has looked at DIR and PID as they are before
//       the clip, then the moment it killed at. MOMENT is one of
//         held:P       PID's resident memory has grown by P% of SIZE since the start: the text of a clip of
//                      SIZE bytes is being received;
//         written:P    a temporary holds at least P% of SIZE bytes (written:0: it exists, written:100: it is
//                      whole and being flushed);
//         named        a clip file of SIZE bytes has appeared;
//         clips:K      K clip files have appeared; clips:K+temporary: and a temporary exists, the next clip
//                      being written.
//       held:P, written:P and named are the stages of one clip's save: a later stage than MOMENT's counts as
//       reached. Exit status 0 when killed at MOMENT or later, 1 when killed at the timeout, 2 when PID had
//       ended already.
//   clip_progress watch DIR
//       polls DIR every millisecond until SIGTERM or SIGINT; prints "watching" as it starts, then at the end
//       the polls made, the longest gap between two, and for each clip file seen its smallest size seen and
//       how often it was seen:
//         polls COUNT longest-gap-ms MS
//         NAME SMALLEST_SIZE SEEN
// A clip file is N.txt; a temporary is a hidden .quillbox-*.tmp. Entries present when polling starts are
// not the clip's (temporaries a killed program left, clips saved before).
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { KMaxOld = 64 };

static bool IsClipName(const char* name)
{
    const size_t length = strlen(name);
    return length > 4 && name[0] != '.' && strcmp(name + length - 4, ".txt") == 0;
}

static bool IsTemporaryName(const char* name)
{
    const size_t length = strlen(name);
    return length > 14 && strncmp(name, ".quillbox-", 10) == 0 && strcmp(name + length - 4, ".tmp") == 0;
}

static double NowMs(clockid_t clock)
{
    struct timespec now;
    clock_gettime(clock, &now);
    return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

// What one poll of the directory found.
struct TPoll
{
    long Clips;          // clip files
    long ClipsOfSize;    // clip files of the clip's size
    long long Temporary; // the largest new temporary's size; -1 without one
};

// The temporaries present at the start, by name: a killed program's, not the clip's.
static char OldTemporaries[KMaxOld][NAME_MAX + 1];
static int OldCount;

static bool IsOldTemporary(const char* name)
{
    for (int i = 0; i < OldCount; ++i)
        if (strcmp(OldTemporaries[i], name) == 0)
            return true;
    return false;
}

// Sizes are read only where they are needed: stat-ing thousands of clip files every 0.2 ms would slow
// the program being watched.
static struct TPoll Poll(const char* dir, long long size, bool statClips)
{
    struct TPoll poll = {0, 0, -1};
    DIR* listing = opendir(dir);
    if (listing == NULL)
        return poll;
    const int fd = dirfd(listing);
    for (struct dirent* entry; (entry = readdir(listing)) != NULL;) {
        struct stat st;
        if (IsClipName(entry->d_name)) {
            ++poll.Clips;
            if (statClips && fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_size == size)
                ++poll.ClipsOfSize;
        } else if (IsTemporaryName(entry->d_name) && !IsOldTemporary(entry->d_name) &&
                   fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_size > poll.Temporary) {
            poll.Temporary = st.st_size;
        }
    }
    closedir(listing);
    return poll;
}

static void RememberOldTemporaries(const char* dir)
{
    DIR* listing = opendir(dir);
    if (listing == NULL)
        return;
    for (struct dirent* entry; (entry = readdir(listing)) != NULL && OldCount < KMaxOld;)
        if (IsTemporaryName(entry->d_name))
            strcpy(OldTemporaries[OldCount++], entry->d_name);
    closedir(listing);
}

static long long ResidentBytes(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/statm", (int)pid);
    FILE* statm = fopen(path, "r");
    long long pages = -1;
    long long resident = -1;
    if (statm != NULL) {
        if (fscanf(statm, "%lld %lld", &pages, &resident) != 2)
            resident = -1;
        fclose(statm);
    }
    return resident < 0 ? -1 : resident * sysconf(_SC_PAGESIZE);
}

static int Percent(long long part, long long whole)
{
    return whole > 0 ? (int)(part * 100 / whole) : 0;
}

static int Kill(pid_t pid, const char* dir, long long size, const char* moment, double timeoutS)
{
    enum { Held, Written, Named, Clips } kind;
    long count = 0;
    bool needTemporary = false;
    char extra[32] = "";
    if (sscanf(moment, "held:%ld", &count) == 1)
        kind = Held;
    else if (sscanf(moment, "written:%ld", &count) == 1)
        kind = Written;
    else if (strcmp(moment, "named") == 0)
        kind = Named;
    else if (sscanf(moment, "clips:%ld%31s", &count, extra) >= 1 &&
             (extra[0] == '\0' || !strcmp(extra, "+temporary"))) {
        kind = Clips;
        needTemporary = extra[0] != '\0';
    } else {
        fprintf(stderr, "clip_progress: unknown moment %s\n", moment);
        return 3;
    }
    RememberOldTemporaries(dir);
    const bool statClips = kind != Clips;
    const struct TPoll start = Poll(dir, size, statClips);
    const long long startHeld = ResidentBytes(pid);
    const double deadline = NowMs(CLOCK_MONOTONIC) + timeoutS * 1000.0;
    const struct timespec pause = {0, 200000};
    puts("watching");
    fflush(stdout);
    for (;;) {
        const long long held = kind == Held ? ResidentBytes(pid) - startHeld : 0;
        const struct TPoll now = Poll(dir, size, statClips);
        const bool named = now.ClipsOfSize > start.ClipsOfSize;
        const long clips = now.Clips - start.Clips;
        const bool timedOut = NowMs(CLOCK_MONOTONIC) > deadline;
        bool reached = false;
        switch (kind) {
        case Held:
            reached = named || now.Temporary >= 0 || held * 100 >= count * size;
            break;
        case Written:
            reached = named || (now.Temporary >= 0 && now.Temporary * 100 >= count * size);
            break;
        case Named:
            reached = named;
            break;
        case Clips:
            reached = clips >= count && (!needTemporary || now.Temporary >= 0);
            break;
        }
        if (reached || timedOut) {
            if (kill(pid, SIGKILL) != 0) {
                printf("the program had ended\n");
                return 2;
            }
            if (timedOut && !reached)
                printf("at the timeout (%.0f s), ", timeoutS);
            if (kind == Clips)
                printf("after %ld clips%s\n", clips, now.Temporary >= 0 ? ", the next one's temporary there" : "");
            else if (named)
                printf("named\n");
            else if (now.Temporary == size)
                printf("temporary whole, not yet named\n");
            else if (now.Temporary >= 0)
                printf("temporary at %d%%\n", Percent(now.Temporary, size));
            else
                printf("%d%% of the text received\n", Percent(held, size));
            return reached ? 0 : 1;
        }
        nanosleep(&pause, NULL);
    }
}

// --- watch

struct TSeen
{
    char* Name;
    long long Smallest;
    long Times;
};

// Clip files seen, N.txt at index N so that a poll costs no search; any other name after KNumbered, in
// the order seen.
enum { KNumbered = 1000000 };
static struct TSeen* Seen;
static size_t SeenCapacity;
static size_t Others;
static volatile sig_atomic_t Ending;

static void OnEnd(int signal)
{
    (void)signal;
    Ending = 1;
}

static struct TSeen* Entry(const char* name)
{
    char* end = NULL;
    const unsigned long n = strtoul(name, &end, 10);
    size_t index = KNumbered + Others;
    if (name[0] >= '1' && name[0] <= '9' && strcmp(end, ".txt") == 0 && n < KNumbered)
        index = n;
    else
        for (size_t i = KNumbered; i < KNumbered + Others; ++i)
            if (strcmp(Seen[i].Name, name) == 0)
                index = i;
    if (index >= SeenCapacity) {
        const size_t capacity =
            index < KNumbered ? (index * 2 + 64 < KNumbered ? index * 2 + 64 : KNumbered) : index + 64;
        Seen = realloc(Seen, capacity * sizeof *Seen);
        if (Seen == NULL) {
            perror("clip_progress");
            exit(3);
        }
        memset(Seen + SeenCapacity, 0, (capacity - SeenCapacity) * sizeof *Seen);
        SeenCapacity = capacity;
    }
    if (index == KNumbered + Others)
        ++Others;
    return &Seen[index];
}

static int Watch(const char* dir)
{
    struct sigaction action = {0};
    action.sa_handler = OnEnd;
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGINT, &action, NULL);
    long polls = 0;
    double longestGap = 0;
    double last = NowMs(CLOCK_MONOTONIC);
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    puts("watching");
    fflush(stdout);
    while (!Ending) {
        DIR* listing = opendir(dir);
        if (listing != NULL) {
            const int fd = dirfd(listing);
            for (struct dirent* entry; (entry = readdir(listing)) != NULL;) {
                struct stat st;
                if (!IsClipName(entry->d_name) || fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                struct TSeen* seen = Entry(entry->d_name);
                if (seen->Name == NULL) {
                    seen->Name = strdup(entry->d_name);
                    seen->Smallest = st.st_size;
                }
                if (st.st_size < seen->Smallest)
                    seen->Smallest = st.st_size;
                ++seen->Times;
            }
            closedir(listing);
        }
        ++polls;
        const double now = NowMs(CLOCK_MONOTONIC);
        if (now - last > longestGap)
            longestGap = now - last;
        last = now;
        // Every millisecond on the clock, not a millisecond after each poll: a slow poll is not added to.
        next.tv_nsec += 1000000;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) == EINTR && !Ending) {
        }
    }
    printf("polls %ld longest-gap-ms %.1f\n", polls, longestGap);
    for (size_t i = 0; i < SeenCapacity; ++i)
        if (Seen[i].Name != NULL)
            printf("%s %lld %ld\n", Seen[i].Name, Seen[i].Smallest, Seen[i].Times);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 7 && strcmp(argv[1], "kill") == 0)
        return Kill((pid_t)atol(argv[2]), argv[3], atoll(argv[4]), argv[5], atof(argv[6]));
    if (argc == 3 && strcmp(argv[1], "watch") == 0)
        return Watch(argv[2]);
    fputs("usage: clip_progress kill PID DIR SIZE MOMENT TIMEOUT_S | watch DIR\n", stderr);
    return 3;
}
