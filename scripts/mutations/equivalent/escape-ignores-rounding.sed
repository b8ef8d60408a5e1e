#file deep/pixel_orbit.cpp
# The escape test ignores the rounding of Z + δ.
# Not applied: the margins of 2^-50 on r and on the bound cover this term, since |δ̃| <= 8 where the
# test is near the bound: r (2^-50 - 2^-52) alone exceeds 2^-53 (|z̃| + |δ̃|). Kept for a change of margins.
s/valueUp(test.error + next.error + test.rounding)/valueUp(test.error + next.error)/
