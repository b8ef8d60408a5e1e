#file deep/pixel_orbit.cpp
# The Julia escape test takes the rounded origin as exact.
# Not applied: near the bound |Z - c| is about sqrt(4 + |c|), so |Z̃| >= |c| - sqrt(4 + |c|) and the
# reference's own 2^-52 |Z̃| with the margins covers the origin's 2^-53 |c|. Kept for a change of margins.
s/errorBound += circle_.originError + kNearestRounding/errorBound += kNearestRounding/
