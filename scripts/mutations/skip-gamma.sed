#file deep/pixel_orbit.cpp
# A skip drops γ.
s/d.error = (lipschitz \* d.error + upward(node->gamma) +/d.error = (lipschitz * d.error + B(0) +/
