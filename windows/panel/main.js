// The page's entry. The screens start from here; until they exist the page loads the core (its
// codes, clipboard and PIN modules register themselves), the kit (its toasts and questions
// take their place in the screen contract) and the person's preferences.
import { loadUi } from './core/index.js';
import './kit/index.js';

loadUi();
document.getElementById('main').textContent = 'Quorvane';
