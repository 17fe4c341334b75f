"""The scenarios by name, as e2e.py's first argument names them."""

from .computer import scenario_computer
from .faults import scenario_faults, scenario_wine_faults
from .headless import scenario_headless
from .humans import scenario_humans
from .memcheck import scenario_memcheck
from .network import scenario_network
from .package import scenario_package
from .pad import scenario_pad, scenario_pad_controller
from .saves import scenario_saves
from .wine_places import scenario_wine_places
from .wine_saves import scenario_wine_saves
from .scale import scenario_scale, scenario_small_screen
from .title import scenario_startup, scenario_stop, scenario_title, scenario_volume
from .watch import scenario_watch

SCENARIOS = {
    'title': scenario_title,
    'volume': scenario_volume,
    'humans': scenario_humans,
    'computer': scenario_computer,
    'stop': scenario_stop,
    'faults': scenario_faults,
    'memcheck': scenario_memcheck,
    'network': scenario_network,
    'package': scenario_package,
    'saves': scenario_saves,
    'wine_saves': scenario_wine_saves,
    'wine_places': scenario_wine_places,
    'scale': scenario_scale,
    'small_screen': scenario_small_screen,
    'startup': scenario_startup,
    'wine_faults': scenario_wine_faults,
    'headless': scenario_headless,
    'watch': scenario_watch,
    'pad': scenario_pad,
    'pad_controller': scenario_pad_controller,
}
NO_X_SERVER = {'headless'}
