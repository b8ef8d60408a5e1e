#file deep/pixel_orbit.cpp
# A skip carries E by its Lipschitz bound at 0 alone, without the slope.
s/const B lipschitz = upward(node->lipschitz) + upward(node->lipschitzSlope) \* (s + d.error);/const B lipschitz = upward(node->lipschitz);/
