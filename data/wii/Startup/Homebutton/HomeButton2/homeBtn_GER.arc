HOME Menu layout (German): three boxes, close, system menu, reset. Not parsed by the stand-in.
