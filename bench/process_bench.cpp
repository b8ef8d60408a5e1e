// Whole processes, start to exit, as a user or a batch script meets them: fractal-render against
// the plain loop program at the same MaxIter, run alternately so that both see the same machine,
// each figure the median of its runs. Writes its pictures to a fresh folder under $TMPDIR.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Command = std::vector<std::string>;

// Milliseconds from the spawn to the exit; aborts when the command fails.
double runOnce(const Command& command) {
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet; // what --version prints is not the figure
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    int status = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s\n", command[0].c_str());
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Medians of the two commands, run in turns.
std::pair<double, double> paired(const Command& a, const Command& b, int rounds) {
    std::vector<double> timesA, timesB;
    runOnce(a); // warm the caches and the page cache
    runOnce(b);
    for (int k = 0; k < rounds; ++k) {
        timesA.push_back(runOnce(a));
        timesB.push_back(runOnce(b));
    }
    return {median(timesA), median(timesB)};
}

} // namespace

int main() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp ? tmp : "/tmp") + "/fractal-bench-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        return 1;
    const std::string picture = folder + "/m.bmp";
    const auto render = [&](Command arguments) {
        arguments.insert(arguments.begin(), FRACTAL_RENDER);
        return arguments;
    };

    std::printf("| whole process | fractal-render | against | ms | ratio |\n");
    std::printf("|---|---:|---|---:|---:|\n");
    const auto [version, start] = paired(render({"--version"}), {"/bin/true"}, 41);
    std::printf("| --version | %.2f ms | /bin/true | %.2f | %.2fx |\n", version, start,
                version / start);
    for (const int maxIter : {30, 1000, 10000}) {
        const std::string n = std::to_string(maxIter);
        const int rounds = maxIter <= 30 ? 31 : maxIter <= 1000 ? 11 : 5;
        const auto [fast, plain] =
            paired(render({"--maxiter", n, "-o", picture}), {PLAIN_LOOP, n}, rounds);
        std::printf("| Mandelbrot preset, MaxIter %d | %.1f ms | plain loop | %.1f | %.1fx "
                    "faster |\n",
                    maxIter, fast, plain, plain / fast);
    }
    // A real origin: interior orbits sink towards the axis, through the subnormal doubles.
    const auto julia = [&](const char* maxIter) {
        return render(
            {"--type", "julia", "--jx", "-0.5", "--jy", "0", "--maxiter", maxIter, "-o", picture});
    };
    const auto [at5000, at1000] = paired(julia("5000"), julia("1000"), 5);
    std::printf("| Julia (-0.5, 0), MaxIter 5000 | %.1f ms | MaxIter 1000 | %.1f | %.1fx "
                "slower |\n",
                at5000, at1000, at5000 / at1000);
    std::filesystem::remove_all(folder);
    return 0;
}
