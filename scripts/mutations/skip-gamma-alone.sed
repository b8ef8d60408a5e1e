#file deep/pixel_orbit.cpp
# A skip adds γ alone, without the terms that grow with |δ|.
s/^                s \* (upward(node->alpha) + s \* (upward(node->beta) + s \* upward(node->kappa))) +$/                B(0) +/
