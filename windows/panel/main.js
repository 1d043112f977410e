// The page's entry. The screens start from here; until they exist the page loads the core (its
// codes, clipboard and PIN modules register themselves) and the person's preferences.
import { loadUi } from './core/index.js';

loadUi();
document.getElementById('main').textContent = 'Quorvane';
