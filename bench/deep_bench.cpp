// Deep mode's speed at public benchmark locations: the whole pass on every core against direct
// MPFR iteration of a sample of its pixels on one core, the yardstick.
//
//   deep_bench [location] [WxH] [direct samples]
#include "deep/deep_render.h"
#include "deep/direct_iteration.h"
#include "deep/location.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace fractal;

namespace {

struct BenchLocation {
    const char* name;
    const char* re;
    const char* im;
    const char* zoom;
    int maxIter;
};

// Kalles Fraktaler's "1e50" benchmark.
constexpr BenchLocation kLocations[] = {
    {"1e50",
     "-0.04947002906310409375169222672735361187457124882248793181049402326421947726869034279915499"
     "747594190000000000000000000",
     "-0.67478757584467536401139205313059765633477070682240348069799979479099419834548451115142084"
     "99540310299999999999999999880",
     "1e50", 263010},
    // rust-fractal's "e1000" location.
    {"e1000",
     "-1.941576032416438467025801020715296345583631070333763697155363215369995323174821426569343"
     "939280976688941799033949553513877360049760854818438847807512062527483938432108334379682374"
     "425724538963945203811384410447188902539280186443207724592660257192245282122435497500512116"
     "978510994235729842140426212659047449275392649582144536809606048256661942015415293902082484"
     "897583908489968914729856261014595046784170486406281774634659010437551209316119397222613229"
     "217917022405856521450471398240958803454546592237981445377671184500660547408817261831894272"
     "352819877027084299780680294324572817973522425697710448544266296164872469941207915318387606"
     "736780997353983062554261604503546149292936642204630313050512074878556249827082472838018479"
     "056231300425717628324576406385386489046596333813954944872237432232584712794199385182029966"
     "095629800079433529594932724703432396513169426246696336919279357704478424514838526831184178"
     "560128965986916218888035003760618018546383024162868702909340031454797870830171151871458976"
     "156454695759759455242167153480852905329612928",
     "0.0076169857177728112621246687606229814376622366239407338589772024020209499045976759825679"
     "034381527471870014537925705319003799456550890681045428875205696663254968549439704823347664"
     "655689021784716622056103356553863275910883556307935836668993039832203763244374511148663044"
     "834664066241136816718229114799629782439880378800360851777633838391773907366702059239604515"
     "317866206986243101122772063236617795555487457950265111373793657577209416496705008385380416"
     "635017788503016723893215173690307323803615044066492212811613536959807743048177509072251153"
     "187383237619353752702124457553324086682938780519928781817312106537599078988384676657029474"
     "483798795503599822706463824679809868792892065538509890720755789639529959046521787794638689"
     "936197549362968217869917857805310501253238233774705734055258130577943634688808709066929865"
     "581290058286559813519715385095276557193248610003430971112737927220580029937755075146758999"
     "539012278384936509827720561352748948755680390703939257600842162771410572206281828761630084"
     "03838153533411744597352540385947641225916772",
     "1e1000", 32000},
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv) {
    const std::string name = argc > 1 ? argv[1] : "1e50";
    PictureSize size{256, 144};
    if (argc > 2)
        std::sscanf(argv[2], "%dx%d", &size.width, &size.height);
    const int directSamples = argc > 3 ? std::atoi(argv[3]) : 4;
    for (const BenchLocation& at : kLocations) {
        if (name != at.name)
            continue;
        const Location location{Decimal::parse(at.re), Decimal::parse(at.im),
                                Decimal::parse(at.zoom), at.maxIter};
        const DeepView view = locationView(location, size);
        DeepInputs in;
        in.maxIter = at.maxIter;

        const auto start = std::chrono::steady_clock::now();
        std::int64_t total = 0;
        const DeepStatistics statistics = deepCounts(
            view, in, [](int) {}, [&](int, int, std::int64_t count) { total += count; }, {0, size});
        const double wall = seconds(start);

        DirectIteration direct(in, statistics.pixelPrecision);
        const auto directStart = std::chrono::steady_clock::now();
        for (int k = 0; k < directSamples; ++k) {
            const int i = (2 * k + 1) * size.width / (2 * directSamples);
            direct.count(columnX(view, i, size), rowY(view, size.height / 2, size));
        }
        const double directPerPixel = seconds(directStart) / directSamples;
        const double directPicture = directPerPixel * size.width * size.height;

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("location %s, %dx%d, MaxIter %d, pixel precision %ld bits\n", at.name,
                    size.width, size.height, at.maxIter,
                    static_cast<long>(statistics.pixelPrecision));
        std::printf("  wall time        %.2f s (reference orbit %.2f s, %.1f%%, %lld points)\n",
                    wall, statistics.referenceSeconds, 100 * statistics.referenceSeconds / wall,
                    static_cast<long long>(statistics.referenceLength));
        std::printf("  iterations       %.3g (%.1f ns each on all cores)\n",
                    static_cast<double>(total), 1e9 * wall / static_cast<double>(total));
        std::printf("  direct pixels    %lld\n", static_cast<long long>(statistics.directPixels));
        std::printf("  peak memory      %.1f MiB\n", usage.ru_maxrss / 1024.0);
        std::printf("  direct           %.4f s a pixel, %.0f s the picture\n", directPerPixel,
                    directPicture);
        std::printf("  ratio to direct  %.0fx\n", directPicture / wall);
    }
}
