// The page's entry: the screens start from here.
const main = document.getElementById('main');
main.textContent = 'Quorvane';
