set(BRINDLE_LAYERS low high)
set(BRINDLE_LAYER_REACH_low low)
set(BRINDLE_LAYER_REACH_high high low)
