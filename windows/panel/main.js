// The page's entry. The screens start from here; until they exist the page loads the core (its
// codes, clipboard and PIN modules register themselves), the kit (its toasts and questions
// take their place in the screen contract), the look, and the person's preferences.
import { loadUi, setScreens } from './core/index.js';
import './kit/index.js';
import { applyTheme, followSystemScheme } from './theme/themes.js';
import './theme/brands.js'; // hands the brand table to the account rules before any vault opens

// Until the pages bring their own applyUi (theme and text size), a preference change applies the theme.
setScreens({ applyUi: applyTheme });
loadUi();
followSystemScheme();
document.getElementById('main').textContent = 'Quorvane';
